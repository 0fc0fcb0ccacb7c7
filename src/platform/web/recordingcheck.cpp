// A recording dropped on the page, checked by the game's own reader before the page
// replays it.
#include "core/recordtext.h"

#include <emscripten.h>
#include <string>

namespace {

std::string recordingText; // a recording the page asks about

} // namespace

extern "C" {

// Room for a recording's text of length bytes, which the page fills before asking what
// the reader finds wrong with it; kept until the next call.
EMSCRIPTEN_KEEPALIVE char *skyscreeRecordingSpace(int length) {
    recordingText.assign(size_t(length < 0 ? 0 : length), '\0');
    return recordingText.data();
}

// What the reader finds wrong with the text in that room: "LINE: problem", or "" for a
// recording that can be replayed.
EMSCRIPTEN_KEEPALIVE const char *skyscreeRecordingProblem() {
    static std::string answer;
    Recording recording;
    int64_t badLine = 0;
    std::string problem;
    if (!parseRecording(recordingText, recording, badLine, problem))
        answer = std::to_string(badLine) + ": " + problem;
    else
        answer.clear();
    return answer.c_str();
}
}
