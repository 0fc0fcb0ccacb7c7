#include "platform/controls.h"

#include "platform/recording.h"

#include <SDL.h>
#include <algorithm>
#include <iterator>

namespace {

#if SKYSCREE_CONSOLE

SDL_Joystick *joystick = nullptr; // joystick 0, the console's pad and buttons

void track(const SDL_Event &) {}

bool held(int button) {
    return joystick && SDL_JoystickGetButton(joystick, button);
}

#else

// The desktop has no joystick 0: keys stand in for its buttons, and the held state
// is kept from the events taken, since SDL leaves its key state alone for pushed events.
bool keyHeld[SDLK_LAST];
bool joyButtonHeld[buttonCount];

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

int buttonOfKey(SDLKey key) {
    for (const KeyButton &k : keyMap)
        if (k.key == key) return k.button;
    return -1;
}

void track(const SDL_Event &event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (event.key.keysym.sym > SDLK_UNKNOWN && event.key.keysym.sym < SDLK_LAST)
            keyHeld[event.key.keysym.sym] = event.type == SDL_KEYDOWN;
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        if (event.jbutton.button < buttonCount)
            joyButtonHeld[event.jbutton.button] = event.type == SDL_JOYBUTTONDOWN;
        break;
    }
}

bool held(int button) {
    if (joyButtonHeld[button]) return true;
    for (const KeyButton &k : keyMap)
        if (k.button == button && keyHeld[k.key]) return true;
    return false;
}

#endif

// The button an event presses, or -1 when it presses none.
int buttonDownOf(const SDL_Event &event) {
    if (event.type == SDL_JOYBUTTONDOWN) return event.jbutton.button;
#if !SKYSCREE_CONSOLE
    if (event.type == SDL_KEYDOWN) return buttonOfKey(event.key.keysym.sym);
#endif
    return -1;
}

// During a replay the real events only keep the window alive; closing it stops the replay.
void drainRealEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        track(event);
        if (event.type == SDL_QUIT) stopReplay();
    }
}

} // namespace

bool openControls() {
#if SKYSCREE_CONSOLE
    joystick = SDL_JoystickOpen(0);
    return joystick != nullptr;
#else
    // Nothing is held before the first event is taken.
    std::fill(std::begin(keyHeld), std::end(keyHeld), false);
    std::fill(std::begin(joyButtonHeld), std::end(joyButtonHeld), false);
    return true;
#endif
}

void closeControls() {
#if SKYSCREE_CONSOLE
    if (SDL_JoystickOpened(0)) SDL_JoystickClose(joystick);
    joystick = nullptr;
#endif
}

int nextButtonDown() {
    if (replaying()) {
        drainRealEvents();
        return replayedButtonDown();
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        track(event);
        int button = buttonDownOf(event);
        recordInput(button);
        if (button >= 0) return button;
    }
    recordInput(-1); // the last look at the queue may have changed what is held
    return -1;
}

void drainEvents() {
    if (replaying()) {
        drainRealEvents();
        return drainReplayedInput();
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        track(event);
        recordInput(-1);
    }
    recordInput(-1); // as in nextButtonDown
}

bool buttonHeld(int button) {
    if (replaying()) return replayedHeld(button);
    return button >= 0 && button < buttonCount && held(button);
}
