// A desktop's pad: joystick 0, when one is plugged in.
#include "platform/controls.h"
#include "platform/device.h"

#include <SDL.h>

namespace {

SDL_Joystick *pad = nullptr; // joystick 0, when there is one

} // namespace

void openPad() {
    pad = SDL_NumJoysticks() > 0 ? SDL_JoystickOpen(0) : nullptr;
}

void closeControls() {
    if (pad) SDL_JoystickClose(pad);
    pad = nullptr;
}
