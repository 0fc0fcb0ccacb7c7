// A desktop, and a browser, have no menu to hand over to.
#include "platform/handover.h"

int handOverToConsoleMenu() {
    return 0;
}
