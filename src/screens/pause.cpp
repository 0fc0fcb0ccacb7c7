#include "platform/controls.h"
#include "screens/screens.h"

int32_t pauseStartArmed = 0;

// Placeholder until the pause screen lands.
void runPause() {
    drainEvents();
}
