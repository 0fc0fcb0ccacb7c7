// SKYSCREE: rocks fall, piles grow, and the hero climbs them to the door.
#include "platform/handover.h"
#include "platform/mainloop.h"
#include "shell/options.h"
#include "shell/session.h"
#include "shell/shell.h"

namespace {

// Ends the game before its main loop: the console's menu takes over here too, since the
// launcher is gone. A failure keeps its status when the menu cannot be run.
int endEarly(int status) {
    int handedOver = handOverToConsoleMenu();
    return status != 0 ? status : handedOver;
}

} // namespace

int main(int argc, char **argv) {
    Options options;
    if (int status = readOptions(argc, argv, options); status >= 0) return endEarly(status);
    uint32_t seed = clockSeed();
    if (int status = openSession(options, seed); status >= 0) return endEarly(status);
    // Start-up failures exit with 2; 1 is kept for a console menu that could not be run.
    if (!startUp(seed)) return endEarly(2);
    beginSession();
    runResumedFrames();
    return runMainLoop(options.fast);
}
