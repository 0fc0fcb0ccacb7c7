// The browser's main loop: the page's animation callbacks run the game's frames, which the
// browser then shows. Without threads a sleep would only spin, so the frame budget is kept
// by counting the time between callbacks instead.
#include "platform/mainloop.h"

#include <algorithm>
#include <emscripten.h>

namespace {

constexpr double frameMs = 16;            // a game frame, as the desktop's pacing makes it
constexpr double mostLagMs = 2 * frameMs; // time owed beyond this is dropped, not caught up
constexpr double fastBatchMs = 10;        // work per callback for an unpaced replay

FrameStep frameStep = nullptr;
bool unpaced = false;
int (*finishGame)() = nullptr;
double lastCallback = 0; // when the previous callback ran, in milliseconds
double lagMs = 0;        // time passed that frames have not yet been run for

void endGame() {
    emscripten_cancel_main_loop();
    // Ends the runtime as a returning main would: the page hears the status from onExit.
    emscripten_force_exit(finishGame());
}

// A display at 60 Hz calls back every 16.7 ms, so now and then a callback runs two frames;
// a late callback after a stall runs two at most, so the game never races to catch up.
void onAnimationFrame() {
    const double now = emscripten_get_now();
    if (unpaced) {
        do {
            if (!frameStep(false)) return endGame();
        } while (emscripten_get_now() - now < fastBatchMs);
        return;
    }
    lagMs = std::min(lagMs + (now - lastCallback), mostLagMs);
    lastCallback = now;
    for (; lagMs >= frameMs; lagMs -= frameMs) {
        if (!frameStep(false)) return endGame();
    }
}

} // namespace

int runMainLoop(FrameStep step, bool fast, int (*finish)()) {
    frameStep = step;
    unpaced = fast;
    finishGame = finish;
    lastCallback = emscripten_get_now();
    // The first frame is due at once, as on the desktop.
    lagMs = frameMs;
    emscripten_set_main_loop(onAnimationFrame, 0, true);
    return 0; // not reached: the browser's loop has taken over
}
