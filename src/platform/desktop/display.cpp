// A desktop's window: three times the screen's size with sharp pixels, and pads in the
// standard layout. With no display (SDL's dummy driver, for replays and tests) nobody sees
// the window, so the screen is not scaled for it.
#include "platform/device.h"
#include "platform/os.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>

void setDisplayDefaults() {
    const char *driver = std::getenv("SDL_VIDEODRIVER");
    if (!driver || std::strcmp(driver, "dummy") != 0)
        setEnvironment("SDL12COMPAT_WINDOW_SCALING", "3", false);
    setEnvironment("SDL12COMPAT_SCALE_METHOD", "nearest", false);
    setEnvironment("SDL12COMPAT_USE_GAME_CONTROLLERS", "1", false);
}

void toggleFullScreen() {
    // The library keeps the display surface and scales it to the screen with its own
    // logical size, so the picture keeps 4:3 and the scale method chosen above.
    if (SDL_Surface *surface = SDL_GetVideoSurface()) SDL_WM_ToggleFullScreen(surface);
}
