// SKYSCREE: rocks fall, piles grow, and the hero climbs them to the door.
#include "platform/controls.h"
#include "shell/options.h"
#include "shell/shell.h"
#include "shell/state.h"

int main(int argc, char **argv) {
    Options options;
    if (int status = readOptions(argc, argv, options); status >= 0) return status;
    uint32_t seed = 0;
    if (int status = openSession(options, seed); status >= 0) return status;
    // Start-up failures exit with 2; 1 is kept for a console menu that could not be run.
    if (!startUp(seed)) return 2;
    beginSession();
    while (!quitRequested && !closeRequested() && sessionGoesOn()) {
        runFrame();
        endFrame();
        if (!options.fast) paceFrame();
        showFrame();
    }
    return shutDown();
}
