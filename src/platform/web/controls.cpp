// A browser's controls beside the keyboard (desktop/controls.cpp): the page's touch controls
// and the pads it reads through the browser's Gamepad API, handed over as events in SDL's
// queue, so the controls take them as they take a pad's and a recording keeps them.
#include "platform/controls.h"
#include "platform/device.h"

#include <SDL.h>
#include <emscripten.h>

namespace {

void pushPadButton(int padButton, bool down) {
    if (padButton < 0 || padButton > 255) return;
    SDL_Event event{};
    event.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    event.jbutton.type = event.type;
    event.jbutton.button = uint8_t(padButton);
    event.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
}

} // namespace

// The page's pads come as events: there is no joystick to open or close.
void openPad() {}

void closeControls() {}

extern "C" {

// A touch control of the console button goes down (down 1) or up (0).
EMSCRIPTEN_KEEPALIVE void skyscreeTouch(int button, int down) {
    pushPadButton(padButtonOf(button), down);
}

// A pad's button, by its number in the standard layout (desktop/controls.cpp's PadLayout),
// goes down or up.
EMSCRIPTEN_KEEPALIVE void skyscreePadButton(int padButton, int down) {
    pushPadButton(padButton, down);
}

// The pad's left stick moved: axis 0 across, 1 down, value from -32768 to 32767.
EMSCRIPTEN_KEEPALIVE void skyscreePadAxis(int axis, int value) {
    SDL_Event event{};
    event.type = SDL_JOYAXISMOTION;
    event.jaxis.type = SDL_JOYAXISMOTION;
    event.jaxis.axis = uint8_t(axis);
    event.jaxis.value = int16_t(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
    SDL_PushEvent(&event);
}
}
