// The browser's main loop: the page's animation callbacks run the game's frames, which the
// browser then shows. Without threads a sleep would only spin, so the frame budget is kept
// by counting the time between callbacks instead.
#include "platform/mainloop.h"
#include "core/state.h"
#include "platform/web/gameover.h"
#include "shell/shell.h"

#include <emscripten.h>

namespace {

constexpr double fastBatchMs = 10; // work per callback for an unpaced replay

bool unpaced = false;    // a replay with fast=1: as many frames as fit in a callback
int watchSpeed = 1;      // game frames run for each one due: 2 or 4 to watch a replay faster
double lastCallback = 0; // when the previous callback ran, in milliseconds
double lagMs = 0;        // time passed that frames have not yet been run for

// Runs one frame and shows it, the page told when it ended a game; false, with nothing run,
// once the game is over.
bool frameStep() {
    const int screenBefore = screenState;
    if (!mainLoopPass()) return false;
    watchForGameOver(screenBefore);
    showFrame();
    return true;
}

void endGame() {
    emscripten_cancel_main_loop();
    // Ends the runtime as a returning main would: the page hears the status from onExit.
    emscripten_force_exit(shutDown());
}

void onAnimationFrame() {
    const double now = emscripten_get_now();
    if (unpaced) {
        do {
            if (!frameStep()) return endGame();
        } while (emscripten_get_now() - now < fastBatchMs);
        return;
    }
    int frames = framesDue(lagMs, now - lastCallback) * watchSpeed;
    lastCallback = now;
    for (; frames > 0; frames--) {
        if (!frameStep()) return endGame();
    }
}

} // namespace

// The page's speed for watching a replay: 1, 2 or 4 times the game's frames for the time
// passed, or 0 for as many as fit in each callback (to the end). The frames are the same at
// any speed, so the replay's verdict is too.
extern "C" EMSCRIPTEN_KEEPALIVE void skyscreeWatchSpeed(int times) {
    unpaced = times == 0;
    if (times >= 1 && times <= 4) watchSpeed = times;
    lastCallback = emscripten_get_now();
}

int runMainLoop(bool fast) {
    unpaced = fast;
    lastCallback = emscripten_get_now();
    // The first frame is due at once, as on the desktop.
    lagMs = frameMs;
    emscripten_set_main_loop(onAnimationFrame, 0, true);
    return 0; // not reached: the browser's loop has taken over
}
