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

Waiting nextWaiting() {
    SDL_Event event;
    SDL_PumpEvents();
    if (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) != 1) return Waiting::Nothing;
    // The launcher's button, still held from the start, presses nothing yet.
    const bool pressed = event.type == SDL_QUIT ||
                         (event.type == SDL_JOYBUTTONDOWN && (event.jbutton.button >= buttonCount ||
                                                              !heldAtOpen[event.jbutton.button]));
    return pressed ? Waiting::Press : Waiting::Other;
}
