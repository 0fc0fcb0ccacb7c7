#include "shell/shell.h"

#include "media/sounds.h"
#include "media/sprites.h"
#include "media/text.h"
#include "platform/controls.h"
#include "platform/handover.h"
#include "platform/signals.h"
#include "platform/window.h"
#include "play/play.h"
#include "screens/screens.h"
#include "shell/frame.h"
#include "shell/session.h"
#include "shell/state.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>

SDL_Surface *screen = nullptr;

namespace {

// The console's menu, which takes over next, needs the display and the controls back.
bool fail(const char *what) {
    std::fprintf(stderr, "skyscree: %s: %s\n", what, SDL_GetError());
    SDL_Quit();
    return false;
}

} // namespace

uint32_t clockSeed() {
    return uint32_t(std::time(nullptr));
}

bool startUp(uint32_t seed) {
    startFresh(seed);
    // The stop signals are the session's, or left at their default: SDL must not turn
    // them into quit events. SDL 1.2 leaves handlers that are not the default alone; SDL 2,
    // under sdl12-compat, is told.
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
    setDesktopDefaults();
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
    return true;
}

void drawScreen(ScreenState shown) {
    SDL_FillRect(screen, nullptr, 0);
    switch (shown) {
    case Intro:
        drawIntro();
        break;
    case Menu:
        drawMenu();
        break;
    case Play:
        drawPlayfield();
        break;
    case Pause:
        drawPause();
        break;
    }
}

void runFrame() {
    drawScreen(updateFrame());
}

bool mainLoopPass() {
    if (quitRequested || closeRequested() || !sessionGoesOn()) return false;
    runFrame();
    endFrame();
    return true;
}

void showFrame() {
    SDL_Flip(screen);
}

int shutDown() {
    int verdict = closeSession();
    SDL_FillRect(screen, nullptr, 0);
    SDL_Flip(screen);
    closeControls();
    freeSounds();
    forgetPlayfieldPictures();
    freeImages();
    forgetRenderedTexts();
    SDL_Quit();
    int handedOver = handOverToConsoleMenu();
    endByStopSignal();
    return verdict >= 0 ? verdict : handedOver;
}
