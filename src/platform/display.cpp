#include "platform/display.h"

#include "platform/device.h"
#include "platform/os.h"

#include <SDL.h>

SDL_Surface *screen = nullptr;

bool startSdl() {
    // The stop signals are the session's, or left at their default: SDL must not turn
    // them into quit events. SDL 1.2 leaves handlers that are not the default alone; SDL 2,
    // under sdl12-compat, is told.
    setEnvironment("SDL_NO_SIGNAL_HANDLERS", "1", true);
    setDisplayDefaults();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) return false;
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    return true;
}

SDL_Surface *openDisplay(int width, int height) {
    SDL_WM_SetCaption("SKYSCREE", "SKYSCREE");
    SDL_Surface *surface = SDL_SetVideoMode(width, height, 16, 0);
    if (surface) SDL_ShowCursor(0);
    return surface;
}
