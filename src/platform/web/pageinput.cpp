// What the page hands the game besides keys: its touch controls and the pads it reads
// through the browser's Gamepad API, as events in SDL's queue, so the controls take them as
// they take a pad's and a recording keeps them; a dropped recording checked by the reader;
// and the game's random sequence, for the page's tests.
#include "platform/controls.h"
#include "shell/glibcrandom.h"
#include "shell/recordtext.h"

#include <SDL.h>
#include <emscripten.h>
#include <string>

namespace {

std::string recordingText; // a recording the page asks about

void pushPadButton(int padButton, bool down) {
    if (padButton < 0 || padButton > 255) return;
    SDL_Event event{};
    event.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    event.jbutton.type = event.type;
    event.jbutton.button = uint8_t(padButton);
    event.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
}

} // namespace

extern "C" {

// A touch control of the console button goes down (down 1) or up (0).
EMSCRIPTEN_KEEPALIVE void skyscreeTouch(int button, int down) {
    pushPadButton(padButtonOf(button), down);
}

// A pad's button in the standard layout (A 0, B 1, X 2, Y 3, Back 4, Start 6, LB 9, RB 10,
// d-pad 11 to 14) goes down or up.
EMSCRIPTEN_KEEPALIVE void skyscreePadButton(int padButton, int down) {
    pushPadButton(padButton, down);
}

// The pad's left stick moved: axis 0 across, 1 down, value from -32768 to 32767.
EMSCRIPTEN_KEEPALIVE void skyscreePadAxis(int axis, int value) {
    SDL_Event event{};
    event.type = SDL_JOYAXISMOTION;
    event.jaxis.type = SDL_JOYAXISMOTION;
    event.jaxis.axis = uint8_t(axis);
    event.jaxis.value = int16_t(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
    SDL_PushEvent(&event);
}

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

// The n-th draw (from 1) of the game's random sequence after seeding it with seed, made by
// a generator of its own so that a game running in the page is not moved on.
EMSCRIPTEN_KEEPALIVE int skyscreeRandomDraw(unsigned seed, int n) {
    GlibcRandom random;
    seedGlibcRandom(random, seed);
    int value = -1;
    for (int i = 0; i < n; i++) value = nextGlibcRandom(random);
    return value;
}
}
