#include "platform/mainloop.h"

int runMainLoop(FrameStep step, bool fast, int (*finish)()) {
    while (step(!fast)) {
    }
    return finish();
}
