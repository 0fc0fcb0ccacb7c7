// SKYSCREE: rocks fall, piles grow, and the hero climbs them to the door.
#include "platform/controls.h"
#include "shell/shell.h"
#include "shell/state.h"

int main() {
    // Start-up failures exit with 2; 1 is kept for a console menu that could not be run.
    if (!startUp()) return 2;
    while (!quitRequested && !closeRequested()) {
        runFrame();
        paceFrame();
        showFrame();
    }
    return shutDown();
}
