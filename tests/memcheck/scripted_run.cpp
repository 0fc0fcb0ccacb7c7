// One whole run as a player makes it, for valgrind's memcheck: the title, the menu's PLAY,
// some frames of play with walking, jumping and the volume buttons, START to pause, SELECT
// back to the menu, Down to EXIT, then the game's own shutdown. It runs the main loop's
// steps (runFrame, paceFrame, showFrame) on SDL's dummy drivers in the game folder given
// as its argument, and exits with 1 when the run did not go through the screens as scripted.
#include "core/state.h"
#include "platform/controls.h"
#include "platform/mainloop.h"
#include "shell/shell.h"
#include "support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

// A stretch of frames with the buttons held throughout, and the screen it must end on.
// A button held in one step and not the last is pressed when the step starts.
struct Step {
    const char *what;
    int frames;
    std::vector<int> held;
    ScreenState after;
};

const Step script[] = {
    {"title: an action button", 1, {12}, Menu},
    {"menu: buttons released", 1, {}, Menu},
    {"menu: PLAY", 1, {13}, Play},
    {"play: walking right", 60, {ButtonRight}, Play},
    {"play: walking left and jumping", 60, {ButtonLeft, 14}, Play},
    {"play: jumping on the spot, volume down", 30, {15, ButtonVolumeDown}, Play},
    {"play: walking right, volume up", 40, {ButtonRight, ButtonVolumeUp}, Play},
    {"play: standing", 20, {}, Play},
    {"play: START", 1, {ButtonStart}, Pause},
    {"pause: START released", 10, {}, Pause},
    {"pause: SELECT", 1, {ButtonSelect}, Menu},
    {"menu: buttons released", 1, {}, Menu},
    {"menu: Down to EXIT", 1, {ButtonDown}, Menu},
    {"menu: buttons released", 1, {}, Menu},
    {"menu: EXIT", 1, {12}, Menu},
};

// Pushes the events that take the pad from what was held to what is held now.
void holdOnly(std::vector<int> &held, const std::vector<int> &wanted) {
    for (int b : held)
        if (std::find(wanted.begin(), wanted.end(), b) == wanted.end()) pushButton(b, false);
    for (int b : wanted)
        if (std::find(held.begin(), held.end(), b) == held.end()) pushButton(b, true);
    held = wanted;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2 || chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: scripted_run GAME_FOLDER\n");
        return 2;
    }
    if (!startUp()) return 2;
    seedRandom(1); // the same rocks on every run
    std::vector<int> held;
    for (const Step &step : script) {
        holdOnly(held, step.held);
        for (int i = 0; i < step.frames && !quitRequested; i++) {
            runFrame();
            paceFrame();
            showFrame();
        }
        if (screenState != step.after) {
            std::fprintf(stderr, "scripted_run: after \"%s\" the screen is %d, not %d\n", step.what,
                         int(screenState), int(step.after));
            shutDown();
            return 1;
        }
    }
    if (!quitRequested) {
        std::fprintf(stderr, "scripted_run: EXIT did not end the main loop\n");
        shutDown();
        return 1;
    }
    return shutDown();
}
