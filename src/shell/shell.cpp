#include "shell/shell.h"

#include "media/sounds.h"
#include "media/sprites.h"
#include "media/text.h"
#include "platform/controls.h"
#include "platform/handover.h"
#include "play/play.h"
#include "screens/screens.h"
#include "shell/state.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>

SDL_Surface *screen = nullptr;

namespace {

uint32_t frameStart = 0; // tick count from which the current frame's budget is measured

bool fail(const char *what) {
    std::fprintf(stderr, "skyscree: %s: %s\n", what, SDL_GetError());
    return false;
}

} // namespace

bool startUp() {
    for (int32_t value : defaultHighScores) highScores.push_back(value);
    // The screens discard quit events, so SDL must not turn SIGINT and SIGTERM into them:
    // left alone, the signals end the game as they end any program.
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) return fail("cannot start SDL");
    // Audio is started on its own: without it the game runs silently rather than not at all.
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    SDL_WM_SetCaption("SKYSCREE", "SKYSCREE");
    screen = SDL_SetVideoMode(320, 240, 16, 0);
    if (!screen) return fail("cannot open the display");
    if (!openControls()) return fail("cannot open joystick 0");
    SDL_ShowCursor(0);
    openAudio();
    openFont();
    loadImages();
    loadSounds();
    std::srand(std::time(nullptr));
    frameStart = SDL_GetTicks();
    return true;
}

void runFrame() {
    SDL_FillRect(screen, nullptr, 0);
    switch (screenState) {
    case Intro:
        runIntro();
        break;
    case Menu:
        runMenu();
        break;
    case Play:
        runPlay();
        break;
    case Pause:
        runPause();
        break;
    }
}

uint32_t frameDelay(uint32_t frameStart, uint32_t now) {
    int32_t wait = int32_t(frameBudget - (now - frameStart));
    if (wait == 0) return 1;
    if (wait >= 1 && wait <= 99) return uint32_t(wait);
    return 0;
}

void paceFrame() {
    uint32_t delay = frameDelay(frameStart, SDL_GetTicks());
    if (delay > 0) SDL_Delay(delay);
    // Measured before the flip, so showing this frame counts against the next one.
    frameStart = SDL_GetTicks();
}

void showFrame() {
    SDL_Flip(screen);
}

int shutDown() {
    SDL_FillRect(screen, nullptr, 0);
    SDL_Flip(screen);
    closeControls();
    freeSounds();
    freeImages();
    SDL_Quit();
    return handOverToConsoleMenu();
}
