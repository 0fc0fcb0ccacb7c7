#include "support.h"

#include "media/sounds.h"
#include "platform/controls.h"
#include "play/play.h"
#include "screens/screens.h"
#include "shell/shell.h"
#include "shell/state.h"

#include <cstdlib>

namespace {

// Every test runs headless on SDL's dummy drivers, unless its environment says otherwise.
const bool headless =
    setenv("SDL_VIDEODRIVER", "dummy", 0) == 0 && setenv("SDL_AUDIODRIVER", "dummy", 0) == 0;

} // namespace

void resetGlobals() {
    highScores.clear();
    landedRocks.clear();
    fallingRocks.clear();
    explosions.clear();
    hero = {0, 0, 0, 0};
    exitDoor = {0, 0};
    screenState = Intro;
    quitRequested = 0;
    level = 1;
    lives = 3;
    score = 0;
    highlightedScore = -1;
    rockKind = Big;
    rockSize = 32;
    volume = 120;
    menuStarted = 0;
    menuChoice = 0;
    menuBigRockX = 0;
    menuBigRockY = 0;
    menuRocks.clear();
    pauseStartArmed = 0;
    playInput = {0, 0, 0};
    facingRight = 0;
    playStartArmed = 0;
}

void pushButton(int button, bool down) {
    int pad = padButtonOf(button);
    pushPadButton(pad >= 0 ? pad : padGuide, down);
}

void pushPadButton(int pad, bool down) {
    SDL_Event event = {};
    event.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    event.jbutton.which = 0;
    event.jbutton.button = Uint8(pad);
    event.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
}

void pushStick(int axis, int value) {
    SDL_Event event = {};
    event.type = SDL_JOYAXISMOTION;
    event.jaxis.which = 0;
    event.jaxis.axis = Uint8(axis);
    event.jaxis.value = Sint16(value);
    SDL_PushEvent(&event);
}

void pushQuit() {
    SDL_Event event = {};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

void pushKey(SDLKey key, bool down, SDLMod mod) {
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
}

Rgb pixelAt(int x, int y) {
    SDL_LockSurface(screen);
    const uint8_t *row = static_cast<const uint8_t *>(screen->pixels) + y * screen->pitch;
    Uint16 pixel = reinterpret_cast<const Uint16 *>(row)[x];
    SDL_UnlockSurface(screen);
    Rgb colour;
    SDL_GetRGB(pixel, screen->format, &colour.r, &colour.g, &colour.b);
    return colour;
}

bool regionHas(int x, int y, int w, int h, Rgb colour) {
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
            if (pixelAt(i, j) == colour) return true;
    return false;
}

void GameTest::SetUp() {
    resetGlobals();
    ASSERT_TRUE(startUp());
}

void GameTest::TearDown() {
    shutDown();
}
