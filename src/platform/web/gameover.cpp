#include "platform/web/gameover.h"

#include "platform/recording.h"
#include "shell/recordtext.h"
#include "shell/session.h"
#include "shell/state.h"

#include <emscripten.h>
#include <fstream>
#include <sstream>
#include <string>

namespace {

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
    // The last life goes in play: the hit sends the game to the menu with no lives left.
    if (screenBefore != Play || screenState != Menu || lives != 0) return;
    const std::string recording = closedRecording();
    EM_ASM(
        {
            if (Module.onGameOver) Module.onGameOver($0, $1, $2, UTF8ToString($3));
        },
        score, level, double(inputFrames()), recording.c_str());
}
