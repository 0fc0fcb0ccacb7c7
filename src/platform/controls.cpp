#include "platform/controls.h"

#include "platform/window.h"

#include <SDL.h>
#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// A quit event was taken: on a desktop the window's close button; on the console, where
// there is no window, SIGINT or SIGTERM turned into one by an SDL that caught them.
bool quitTaken = false;

#if SKYSCREE_CONSOLE

SDL_Joystick *joystick = nullptr; // joystick 0, the console's pad and buttons

// Buttons already held when the controls were opened, such as the one that started the game
// in the console's launcher: neither pressed nor held until each has been released once.
bool heldAtOpen[buttonCount];

void track(const SDL_Event &event) {
    if (event.type == SDL_JOYBUTTONUP && event.jbutton.button < buttonCount)
        heldAtOpen[event.jbutton.button] = false;
    if (event.type == SDL_QUIT) quitTaken = true;
}

bool held(int button) {
    return joystick && !heldAtOpen[button] && SDL_JoystickGetButton(joystick, button);
}

bool stillHeldFromOpen(const SDL_Event &event) {
    return event.jbutton.button < buttonCount && heldAtOpen[event.jbutton.button];
}

#else

// On a desktop the keyboard and, when one is plugged in, a pad stand in for the console's
// buttons. The held state is kept from the events taken, since SDL leaves its key and
// joystick state alone for pushed events.
SDL_Joystick *pad = nullptr; // joystick 0, when there is one
bool keyHeld[SDLK_LAST];
bool padHeld[256];     // pad buttons down, by their index in the standard layout
int stickX = 0;        // -1 left, 1 right, 0 within the dead zone: the left stick across
int stickY = 0;        // -1 up, 1 down, 0 within the dead zone
int stickPressed = -1; // the d-pad button the last stick event pushed down, -1 none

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

// A pad's buttons in the standard layout (A 0, B 1, X 2, Y 3, Back 4, Guide 5, Start 6,
// stick clicks 7 and 8, LB 9, RB 10, d-pad 11 to 14), each on the console button of the
// same role.
struct PadButton {
    int pad;
    int button;
};

constexpr PadButton padMap[] = {
    {11, ButtonUp},
    {12, ButtonDown},
    {13, ButtonLeft},
    {14, ButtonRight},
    {0, 12},
    {1, 13},
    {2, 14},
    {3, 15},
    {6, ButtonStart},
    {4, ButtonSelect},
    {10, ButtonVolumeUp},
    {9, ButtonVolumeDown},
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

// Moves one axis of the stick; a push out of the dead zone presses that way's button.
void moveStick(int &direction, int value, int lessButton, int moreButton) {
    int now = stickDirection(value);
    if (now != direction && now != 0) stickPressed = now < 0 ? lessButton : moreButton;
    direction = now;
}

void track(const SDL_Event &event) {
    stickPressed = -1;
    switch (event.type) {
    case SDL_KEYDOWN:
        if (isFullScreenKey(event.key.keysym)) {
            toggleFullScreen();
            break;
        }
        [[fallthrough]];
    case SDL_KEYUP:
        if (event.key.keysym.sym > SDLK_UNKNOWN && event.key.keysym.sym < SDLK_LAST)
            keyHeld[event.key.keysym.sym] = event.type == SDL_KEYDOWN;
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        padHeld[event.jbutton.button] = event.type == SDL_JOYBUTTONDOWN;
        break;
    case SDL_JOYAXISMOTION:
        if (event.jaxis.axis == stickAxisX)
            moveStick(stickX, event.jaxis.value, ButtonLeft, ButtonRight);
        else if (event.jaxis.axis == stickAxisY)
            moveStick(stickY, event.jaxis.value, ButtonUp, ButtonDown);
        break;
    case SDL_QUIT:
        quitTaken = true;
        break;
    }
}

bool stickHolds(int button) {
    return (button == ButtonLeft && stickX < 0) || (button == ButtonRight && stickX > 0) ||
           (button == ButtonUp && stickY < 0) || (button == ButtonDown && stickY > 0);
}

bool held(int button) {
    if (stickHolds(button)) return true;
    for (const PadButton &p : padMap)
        if (p.button == button && padHeld[p.pad]) return true;
    for (const KeyButton &k : keyMap)
        if (k.button == button && keyHeld[k.key]) return true;
    return false;
}

#endif

// The button an event presses, or -1 when it presses none.
int buttonDownOf(const SDL_Event &event) {
#if SKYSCREE_CONSOLE
    if (event.type == SDL_JOYBUTTONDOWN && stillHeldFromOpen(event)) return -1;
    if (event.type == SDL_JOYBUTTONDOWN) return event.jbutton.button;
#else
    if (event.type == SDL_JOYBUTTONDOWN) return buttonOfPad(event.jbutton.button);
    if (event.type == SDL_JOYAXISMOTION) return stickPressed;
    if (event.type == SDL_KEYDOWN && !isFullScreenKey(event.key.keysym))
        return buttonOfKey(event.key.keysym.sym);
#endif
    return -1;
}

// ---- What the game took ------------------------------------------------------------------

bool heldNoted[buttonCount];   // held buttons as last noted
std::vector<TakenInput> taken; // what the game took since it was last collected

// Notes what taking one event did: the held buttons that changed and the button it
// pressed (-1 none).
void noteTaken(int pressed) {
    for (int button = 0; button < buttonCount; button++) {
        bool now = held(button);
        if (now != heldNoted[button])
            taken.push_back({now ? InputKind::Held : InputKind::Released, uint8_t(button)});
        heldNoted[button] = now;
    }
    // Presses of buttons beyond the 19 have no role in the game and are left out.
    if (pressed >= 0 && pressed < buttonCount)
        taken.push_back({InputKind::Press, uint8_t(pressed)});
}

// ---- Recorded input -----------------------------------------------------------------------

bool recordedInputOn = false;          // a replay gives the input, not the player
std::vector<TakenInput> recordedInput; // the current frame's recorded input
size_t nextRecorded = 0;               // index in recordedInput of the next item to give
bool recordedHeld[buttonCount];        // held buttons as the recorded input has them

int nextRecordedButtonDown() {
    while (nextRecorded < recordedInput.size()) {
        const TakenInput input = recordedInput[nextRecorded++];
        if (input.button >= buttonCount) continue;
        if (input.kind == InputKind::Press) return input.button;
        recordedHeld[input.button] = input.kind == InputKind::Held;
    }
    return -1;
}

// During a replay the real events only keep the window alive; closing it stops the replay.
void drainRealEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) track(event);
}

} // namespace

bool openControls() {
    quitTaken = false;
    std::fill(std::begin(heldNoted), std::end(heldNoted), false);
    taken.clear();
#if SKYSCREE_CONSOLE
    joystick = SDL_JoystickOpen(0);
    if (!joystick) return false;
    SDL_JoystickUpdate();
    for (int button = 0; button < buttonCount; button++)
        heldAtOpen[button] = SDL_JoystickGetButton(joystick, button);
    return true;
#else
    // Nothing is held before the first event is taken.
    std::fill(std::begin(keyHeld), std::end(keyHeld), false);
    std::fill(std::begin(padHeld), std::end(padHeld), false);
    stickX = stickY = 0;
    stickPressed = -1;
    // A pad is welcome but not needed: the keyboard plays the whole game. In a browser the
    // page reads the pads itself and hands them over in the desktop pad's layout.
#if !defined(__EMSCRIPTEN__)
    pad = SDL_NumJoysticks() > 0 ? SDL_JoystickOpen(0) : nullptr;
#endif
    return true;
#endif
}

void closeControls() {
#if SKYSCREE_CONSOLE
    if (SDL_JoystickOpened(0)) SDL_JoystickClose(joystick);
    joystick = nullptr;
#else
    if (pad) SDL_JoystickClose(pad);
    pad = nullptr;
#endif
}

bool closeRequested() {
    return quitTaken;
}

#if !SKYSCREE_CONSOLE
int padButtonOf(int button) {
    for (const PadButton &p : padMap)
        if (p.button == button) return p.pad;
    return -1;
}
#endif

int nextButtonDown() {
    if (recordedInputOn) {
        drainRealEvents();
        return nextRecordedButtonDown();
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        track(event);
        int button = buttonDownOf(event);
        noteTaken(button);
        if (button >= 0) return button;
    }
    noteTaken(-1); // the last look at the queue may have changed what is held
    return -1;
}

void drainEvents() {
    if (recordedInputOn) {
        drainRealEvents();
        while (nextRecordedButtonDown() >= 0) {
        }
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        track(event);
        noteTaken(-1);
    }
    noteTaken(-1); // as in nextButtonDown
}

bool buttonHeld(int button) {
    if (button < 0 || button >= buttonCount) return false;
    return recordedInputOn ? recordedHeld[button] : held(button);
}

std::vector<TakenInput> collectTakenInput() {
    std::vector<TakenInput> collected;
    collected.swap(taken);
    return collected;
}

void giveRecordedInput(std::vector<TakenInput> frameInput) {
    recordedInputOn = true;
    recordedInput = std::move(frameInput);
    nextRecorded = 0;
}
