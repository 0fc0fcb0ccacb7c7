#include "platform/window.h"

#include <SDL.h>
#include <cstdlib>

void setDesktopDefaults() {
#if defined(__EMSCRIPTEN__)
    // In a browser the window is the page's canvas at the screen's own size, which the page
    // scales; SDL's software renderer draws it as a 2D canvas, whose pixels can be read back.
    setenv("SDL_RENDER_DRIVER", "software", 0);
    // At the screen's size on a display with several device pixels to the page's pixel too:
    // the library would otherwise enlarge the canvas and draw the game into a corner of it.
    setenv("SDL12COMPAT_HIGHDPI", "0", 0);
    // Keys are heard on the page's root element, where the page's own handler comes first
    // and keeps from the game the keys that are the browser's, or a field's or a button's.
    setenv("SDL_EMSCRIPTEN_KEYBOARD_ELEMENT", "html", 0);
#elif !SKYSCREE_CONSOLE
    setenv("SDL12COMPAT_WINDOW_SCALING", "3", 0);
    setenv("SDL12COMPAT_SCALE_METHOD", "nearest", 0);
    setenv("SDL12COMPAT_USE_GAME_CONTROLLERS", "1", 0);
#endif
}

void toggleFullScreen() {
    // A page goes full screen by the browser's own means.
#if !SKYSCREE_CONSOLE && !defined(__EMSCRIPTEN__)
    // The library keeps the display surface and scales it to the screen with its own
    // logical size, so the picture keeps 4:3 and the scale method chosen above.
    if (SDL_Surface *surface = SDL_GetVideoSurface()) SDL_WM_ToggleFullScreen(surface);
#endif
}
