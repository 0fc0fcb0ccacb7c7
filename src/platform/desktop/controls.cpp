// A desktop's controls, and a browser's: the keyboard and, when there is one, a pad stand in
// for the console's buttons. The held state is kept from the events taken, since SDL leaves
// its key and joystick state alone for pushed events. Where the pad comes from is each
// platform's (desktop/pad.cpp, web/controls.cpp).
#include "platform/controls.h"
#include "platform/device.h"

#include <SDL.h>
#include <algorithm>
#include <iterator>

namespace {

bool keyHeld[SDLK_LAST];
bool padHeld[256]; // pad buttons down, by their index in the standard layout
int stickX = 0;    // -1 left, 1 right, 0 within the dead zone: the left stick across
int stickY = 0;    // -1 up, 1 down, 0 within the dead zone

// Left stick axes and how far from the centre (of 32767) a push counts: about a third.
constexpr int stickAxisX = 0;
constexpr int stickAxisY = 1;
constexpr int stickDeadZone = 32767 / 3;

struct KeyButton {
    SDLKey key;
    int button;
};

constexpr KeyButton keyMap[] = {
    {SDLK_UP, ButtonUp},
    {SDLK_DOWN, ButtonDown},
    {SDLK_LEFT, ButtonLeft},
    {SDLK_RIGHT, ButtonRight},
    {SDLK_RETURN, ButtonStart},
    {SDLK_ESCAPE, ButtonStart},
    {SDLK_BACKSPACE, ButtonSelect},
    {SDLK_RSHIFT, ButtonSelect},
    {SDLK_SPACE, 12},
    {SDLK_z, 13},
    {SDLK_x, 14},
    {SDLK_c, 15},
    {SDLK_PLUS, ButtonVolumeUp},
    {SDLK_EQUALS, ButtonVolumeUp},
    {SDLK_KP_PLUS, ButtonVolumeUp},
    {SDLK_MINUS, ButtonVolumeDown},
    {SDLK_KP_MINUS, ButtonVolumeDown},
};

// A pad's buttons by their numbers in the standard layout, in which SDL reports a pad's
// buttons and the browser's page hands on those of its pads.
enum PadLayout : int {
    PadA = 0,
    PadB = 1,
    PadX = 2,
    PadY = 3,
    PadBack = 4,
    PadGuide = 5,
    PadStart = 6,
    PadLeftStick = 7,
    PadRightStick = 8,
    PadLeftShoulder = 9,
    PadRightShoulder = 10,
    PadUp = 11,
    PadDown = 12,
    PadLeft = 13,
    PadRight = 14,
};

// Each pad button with a role on the console button of the same role.
struct PadButton {
    int pad;
    int button;
};

constexpr PadButton padMap[] = {
    {PadUp, ButtonUp},
    {PadDown, ButtonDown},
    {PadLeft, ButtonLeft},
    {PadRight, ButtonRight},
    {PadA, 12},
    {PadB, 13},
    {PadX, 14},
    {PadY, 15},
    {PadStart, ButtonStart},
    {PadBack, ButtonSelect},
    {PadRightShoulder, ButtonVolumeUp},
    {PadLeftShoulder, ButtonVolumeDown},
};

int buttonOfKey(SDLKey key) {
    for (const KeyButton &k : keyMap)
        if (k.key == key) return k.button;
    return -1;
}

int buttonOfPad(int pad) {
    for (const PadButton &p : padMap)
        if (p.pad == pad) return p.button;
    return -1;
}

// F11 and Alt+Enter switch to and from full screen; they press no button.
bool isFullScreenKey(const SDL_keysym &key) {
    return key.sym == SDLK_F11 || (key.sym == SDLK_RETURN && (key.mod & KMOD_ALT));
}

// -1, 0 or 1: where an axis value lies against the dead zone.
int stickDirection(int value) {
    return value < -stickDeadZone ? -1 : value > stickDeadZone ? 1 : 0;
}

// Moves one axis of the stick; a push out of the dead zone presses that way's button, which
// is returned (-1 for none).
int moveStick(int &direction, int value, int lessButton, int moreButton) {
    const int now = stickDirection(value);
    const int pressed = now == direction || now == 0 ? -1 : now < 0 ? lessButton : moreButton;
    direction = now;
    return pressed;
}

bool stickHolds(int button) {
    return (button == ButtonLeft && stickX < 0) || (button == ButtonRight && stickX > 0) ||
           (button == ButtonUp && stickY < 0) || (button == ButtonDown && stickY > 0);
}

} // namespace

bool openDevice() {
    // Nothing is held before the first event is taken.
    std::fill(std::begin(keyHeld), std::end(keyHeld), false);
    std::fill(std::begin(padHeld), std::end(padHeld), false);
    stickX = stickY = 0;
    // A pad is welcome but not needed: the keyboard plays the whole game.
    openPad();
    return true;
}

bool takeDeviceEvent(int &pressed) {
    SDL_Event event;
    if (!SDL_PollEvent(&event)) return false;
    const bool down = event.type == SDL_KEYDOWN || event.type == SDL_JOYBUTTONDOWN;
    pressed = -1;
    switch (event.type) {
    case SDL_QUIT:
        noteQuit();
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (down && isFullScreenKey(event.key.keysym)) {
            toggleFullScreen();
            break;
        }
        if (event.key.keysym.sym > SDLK_UNKNOWN && event.key.keysym.sym < SDLK_LAST)
            keyHeld[event.key.keysym.sym] = down;
        if (down) pressed = buttonOfKey(event.key.keysym.sym);
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        padHeld[event.jbutton.button] = down;
        if (down) pressed = buttonOfPad(event.jbutton.button);
        break;
    case SDL_JOYAXISMOTION:
        if (event.jaxis.axis == stickAxisX)
            pressed = moveStick(stickX, event.jaxis.value, ButtonLeft, ButtonRight);
        else if (event.jaxis.axis == stickAxisY)
            pressed = moveStick(stickY, event.jaxis.value, ButtonUp, ButtonDown);
        break;
    }
    return true;
}

bool deviceHeld(int button) {
    if (stickHolds(button)) return true;
    for (const PadButton &p : padMap)
        if (p.button == button && padHeld[p.pad]) return true;
    for (const KeyButton &k : keyMap)
        if (k.button == button && keyHeld[k.key]) return true;
    return false;
}

int padButtonOf(int button) {
    for (const PadButton &p : padMap)
        if (p.button == button) return p.pad;
    return -1;
}

Waiting nextWaiting() {
    SDL_Event event;
    SDL_PumpEvents();
    if (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) != 1) return Waiting::Nothing;
    // Going full screen is not yet playing.
    const bool pressed =
        event.type == SDL_QUIT || event.type == SDL_JOYBUTTONDOWN ||
        (event.type == SDL_KEYDOWN && !isFullScreenKey(event.key.keysym)) ||
        (event.type == SDL_JOYAXISMOTION && event.jaxis.axis <= stickAxisY &&
         stickDirection(event.jaxis.value) != 0 &&
         stickDirection(event.jaxis.value) != (event.jaxis.axis == stickAxisX ? stickX : stickY));
    return pressed ? Waiting::Press : Waiting::Other;
}
