// SKYSCREE: rocks fall, piles grow, and the hero climbs them to the door.
#include "shell/options.h"
#include "shell/session.h"
#include "shell/shell.h"

int main(int argc, char **argv) {
    Options options;
    if (int status = readOptions(argc, argv, options); status >= 0) return status;
    uint32_t seed = clockSeed();
    if (int status = openSession(options, seed); status >= 0) return status;
    // Start-up failures exit with 2; 1 is kept for a console menu that could not be run.
    if (!startUp(seed)) return 2;
    while (mainLoopPass(!options.fast)) {
    }
    return shutDown();
}
