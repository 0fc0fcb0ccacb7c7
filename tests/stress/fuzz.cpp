// The input fuzzer: libFuzzer's bytes become a seed and the buttons and keys pressed and
// released between frames of the game's real dispatch, and the game's invariants are
// checked after every frame. The game is started once; each input starts it afresh from
// the title screen with the table of defaults. Nothing is drawn or shown: the game runs with
// its pictures and font released, as it runs without them, since drawing text and pictures
// costs many times the rest of a frame and reads no game state (the soak draws and shows
// every frame). For the same reason the sounds are released, and SDL's joystick subsystem,
// which looks for new pads on every look at the queue, is closed: the desktop's controls
// take the pushed joystick events from the queue all the same.
//
// With FUZZ_RECORD=FILE in the environment, each input's game is recorded to FILE (each over
// the last) for `skyscree --replay`: run the fuzzer on one input to turn it into a recording.
//
// An input is 4 bytes of seed (little-endian; missing bytes are 0), then one byte per step:
//   00dbbbbb  joystick button b (0-31) goes down (d = 1) or up (d = 0)
//   01nnnnnn  run n + 1 frames
//   10nnnnnn  run (n + 1) x 16 frames
//   11dkkkkk  key k of the keys below (taken modulo their number) goes down or up
// At most maxFrames frames run per input, and a menu EXIT ends the input as it ends the game.
#include "invariants.h"
#include "support.h"

#include "media/sounds.h"
#include "media/sprites.h"
#include "media/text.h"
#include "platform/controls.h"
#include "platform/recording.h"
#include "shell/shell.h"
#include "shell/state.h"

#include <SDL_ttf.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int maxFrames = 3000; // a minute of play at most, so that inputs run quickly

// The desktop's keys for the console's buttons, and one that stands for nothing.
constexpr SDLKey keys[] = {SDLK_UP,     SDLK_DOWN,      SDLK_LEFT,   SDLK_RIGHT,  SDLK_RETURN,
                           SDLK_ESCAPE, SDLK_BACKSPACE, SDLK_RSHIFT, SDLK_SPACE,  SDLK_z,
                           SDLK_x,      SDLK_c,         SDLK_PLUS,   SDLK_EQUALS, SDLK_KP_PLUS,
                           SDLK_MINUS,  SDLK_KP_MINUS,  SDLK_a};
constexpr int keyCount = int(sizeof keys / sizeof keys[0]);

const char *recordingPath = nullptr; // FUZZ_RECORD: where each input's game is recorded

void finishGame() {
    finishRecording({inputFrames(), screenState, level, lives, score, volume, highScores});
}

// The state startUp() leaves, with nothing held from the previous input.
void restart(unsigned seed) {
    for (int button = 0; button < 32; button++) pushButton(button, false);
    for (SDLKey key : keys) pushKey(key, false);
    drainEvents();
    resetGlobals();
    for (int32_t value : defaultHighScores) highScores.push_back(value);
    std::srand(seed);
    if (!recordingPath) return;
    std::remove(recordingPath);
    std::string problem;
    if (!startRecording(recordingPath, seed, SKYSCREE_VERSION, problem)) {
        std::fprintf(stderr, "fuzz: %s: %s\n", recordingPath, problem.c_str());
        std::abort();
    }
}

// Runs frames, checking after each; false once the input's frames are used up or EXIT
// was chosen.
bool runFrames(int count, int &framesRun) {
    for (int i = 0; i < count; i++) {
        if (framesRun == maxFrames || quitRequested) return false;
        runFrame();
        endFrame();
        flushRecording(); // a crash in the next frame keeps this one
        framesRun++;
        std::string broken = brokenInvariant();
        if (!broken.empty()) {
            std::fprintf(stderr, "fuzz: frame %d: %s\n", framesRun, broken.c_str());
            finishGame();
            std::abort();
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!startUp()) std::abort();
    freeImages();
    freeSounds();
    TTF_CloseFont(font);
    font = nullptr;
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    recordingPath = std::getenv("FUZZ_RECORD");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    unsigned seed = 0;
    for (size_t i = 0; i < 4 && i < size; i++) seed |= unsigned(data[i]) << (8 * i);
    restart(seed);
    int framesRun = 0;
    for (size_t i = 4; i < size; i++) {
        uint8_t step = data[i];
        bool down = step & 0x20;
        bool goesOn = true;
        switch (step >> 6) {
        case 0:
            pushButton(step & 0x1F, down);
            break;
        case 1:
            goesOn = runFrames((step & 0x3F) + 1, framesRun);
            break;
        case 2:
            goesOn = runFrames(((step & 0x3F) + 1) * 16, framesRun);
            break;
        case 3:
            pushKey(keys[(step & 0x1F) % keyCount], down);
            break;
        }
        if (!goesOn) break;
    }
    finishGame();
    return 0;
}
