/*
 * Ties the game's rules, pictures and session to SDL. startUp comes first; then each mainLoopPass
 * updates, draws and ends one frame, which showFrame puts on the display; shutDown comes last. The
 * global screen surface is shared by all of them.
 */
#include "shell/shell.h"

#include "core/frame.h"
#include "core/state.h"
#include "media/sounds.h"
#include "media/sprites.h"
#include "media/text.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "platform/handover.h"
#include "platform/signals.h"
#include "play/field.h"
#include "play/play.h"
#include "screens/screens.h"
#include "shell/session.h"

#include <SDL.h>
#include <cstdio>
#include <ctime>

namespace {

// The console's menu, which takes over next, needs the display and the controls back.
bool fail(const char *what) {
    // SDL's error text is read before SDL_Quit shuts the library down.
    std::fprintf(stderr, "skyscree: %s: %s\n", what, SDL_GetError());
    SDL_Quit();
    return false;
}

// updateFrame's ScreenState indexes this table directly, so the rows must stand in the enum's
// order.
#define SKYSCREE_SCREEN_PICTURE(state, name, update, picture, play) picture,
// Each screen's picture, by its number.
constexpr void (*pictures[])() = {SKYSCREE_SCREENS(SKYSCREE_SCREEN_PICTURE)};
#undef SKYSCREE_SCREEN_PICTURE

} // namespace

uint32_t clockSeed() {
    return uint32_t(std::time(nullptr));
}

bool startUp(uint32_t seed) {
    startFresh(seed);
    if (!startSdl()) return fail("cannot start SDL");
    screen = openDisplay(screenWidth, screenHeight);
    if (!screen) return fail("cannot open the display");
    if (!openControls()) return fail("cannot open joystick 0");
    // From here on nothing makes startUp return false.
    openAudio();
    openFont();
    loadImages();
    loadSounds();
    return true;
}

void drawScreen(ScreenState shown) {
    SDL_FillRect(screen, nullptr, 0);
    pictures[shown]();
}

void runFrame() {
    drawScreen(updateFrame());
}

bool mainLoopPass() {
    // Tested before the frame runs, so a replay of 0 frames runs none.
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
    // A verdict of 0 also wins over the hand-over's status; only -1 gives way to it.
    return verdict >= 0 ? verdict : handedOver;
}
