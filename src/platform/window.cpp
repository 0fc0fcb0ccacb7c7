#include "platform/window.h"

#include <SDL.h>
#include <cstdlib>

void setDesktopDefaults() {
#if !SKYSCREE_CONSOLE
    setenv("SDL12COMPAT_WINDOW_SCALING", "3", 0);
    setenv("SDL12COMPAT_SCALE_METHOD", "nearest", 0);
    setenv("SDL12COMPAT_USE_GAME_CONTROLLERS", "1", 0);
#endif
}

void toggleFullScreen() {
#if !SKYSCREE_CONSOLE
    // The library keeps the display surface and scales it to the screen with its own
    // logical size, so the picture keeps 4:3 and the scale method chosen above.
    if (SDL_Surface *surface = SDL_GetVideoSurface()) SDL_WM_ToggleFullScreen(surface);
#endif
}
