// The console's controls: joystick 0, whose buttons are the game's buttons as they are.
#include "platform/controls.h"
#include "platform/device.h"

#include <SDL.h>

namespace {

SDL_Joystick *joystick = nullptr; // joystick 0, the console's pad and buttons

// Buttons already held when the controls were opened, such as the one that started the game
// in the console's launcher: neither pressed nor held until each has been released once.
bool heldAtOpen[buttonCount];

} // namespace

bool openDevice() {
    joystick = SDL_JoystickOpen(0);
    if (!joystick) return false;
    SDL_JoystickUpdate();
    for (int button = 0; button < buttonCount; button++)
        heldAtOpen[button] = SDL_JoystickGetButton(joystick, button);
    return true;
}

void closeControls() {
    if (SDL_JoystickOpened(0)) SDL_JoystickClose(joystick);
    joystick = nullptr;
}

bool takeDeviceEvent(int &pressed) {
    SDL_Event event;
    if (!SDL_PollEvent(&event)) return false;
    pressed = -1;
    if (event.type == SDL_QUIT) noteQuit();
    if (event.type == SDL_JOYBUTTONUP && event.jbutton.button < buttonCount)
        heldAtOpen[event.jbutton.button] = false;
    if (event.type == SDL_JOYBUTTONDOWN) {
        const int button = event.jbutton.button;
        if (button >= buttonCount || !heldAtOpen[button]) pressed = button;
    }
    return true;
}

bool deviceHeld(int button) {
    return joystick && !heldAtOpen[button] && SDL_JoystickGetButton(joystick, button);
}
