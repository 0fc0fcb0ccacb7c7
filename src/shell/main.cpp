// SKYSCREE: rocks fall, piles grow, and the hero climbs them to the door.
#include "platform/controls.h"
#include "platform/mainloop.h"
#include "shell/options.h"
#include "shell/shell.h"
#include "shell/state.h"

namespace {

// One pass of the main loop; false, without a frame, once the game is over.
bool stepFrame(bool paced) {
    if (quitRequested || closeRequested() || !sessionGoesOn()) return false;
    runFrame();
    endFrame();
    if (paced) paceFrame();
    showFrame();
    return true;
}

} // namespace

int main(int argc, char **argv) {
    Options options;
    if (int status = readOptions(argc, argv, options); status >= 0) return status;
    uint32_t seed = 0;
    if (int status = openSession(options, seed); status >= 0) return status;
    // Start-up failures exit with 2; 1 is kept for a console menu that could not be run.
    if (!startUp(seed)) return 2;
    return runMainLoop(stepFrame, options.fast, shutDown);
}
