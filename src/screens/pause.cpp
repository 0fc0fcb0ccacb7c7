#include "platform/controls.h"
#include "screens/screens.h"

// Placeholder until the pause screen lands.
void runPause() {
    drainEvents();
}
