#include "platform/web/gameover.h"

#include "core/recordtext.h"
#include "core/state.h"
#include "platform/recording.h"
#include "shell/session.h"

#include <emscripten.h>
#include <fstream>
#include <sstream>
#include <string>

namespace {

int64_t startsTold = 0;  // gamesStarted when the page was last told
int64_t endsTold = 0;    // gamesEnded when the page was last told
bool screenTold = false; // the page has been told a screen
int64_t framesRun = 0;   // frames the main loop has run

// The session's recording so far with the closing line for this frame, as a recording
// that ended here would be; "" when nothing is being recorded.
std::string closedRecording() {
    flushRecording();
    std::ifstream file(sessionRecordingPath, std::ios::binary);
    if (!file) return "";
    std::ostringstream text;
    text << file.rdbuf();
    return text.str() + closingLine(inputFrames(), finalState());
}

} // namespace

void watchForGameOver(int screenBefore) {
    framesRun++;
    if (gamesStarted != startsTold) {
        startsTold = gamesStarted;
        EM_ASM(
            {
                if (Module.onGameStart) Module.onGameStart($0);
            },
            double(inputFrames()));
    }
    if (gamesEnded != endsTold) {
        endsTold = gamesEnded;
        const std::string recording = closedRecording();
        EM_ASM(
            {
                if (Module.onGameOver) Module.onGameOver($0, $1, $2, UTF8ToString($3));
            },
            score, level, double(inputFrames()), recording.c_str());
    }
    if (screenState != screenBefore || !screenTold) {
        screenTold = true;
        EM_ASM(
            {
                if (Module.onScreen) Module.onScreen($0);
            },
            int(screenState));
    }
}

// The frames the session's recording holds so far: the count the board's lateness rule
// weighs against the time since the seed was given.
extern "C" EMSCRIPTEN_KEEPALIVE double skyscreeRecordedFrames() {
    return double(inputFrames());
}

// The frames run so far, for the page to see that one has run since it pressed a button.
extern "C" EMSCRIPTEN_KEEPALIVE double skyscreeFramesRun() {
    return double(framesRun);
}
