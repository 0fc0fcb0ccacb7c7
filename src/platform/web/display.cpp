// A browser's display is the page's canvas at the screen's own size, which the page scales.
#include "platform/device.h"

#include <cstdlib>

void setDisplayDefaults() {
    // SDL's software renderer draws it as a 2D canvas, whose pixels can be read back.
    setenv("SDL_RENDER_DRIVER", "software", 0);
    // At the screen's size on a display with several device pixels to the page's pixel too:
    // the library would otherwise enlarge the canvas and draw the game into a corner of it.
    setenv("SDL12COMPAT_HIGHDPI", "0", 0);
    // Keys are heard on the page's root element, where the page's own handler comes first
    // and keeps from the game the keys that are the browser's, or a field's or a button's.
    setenv("SDL_EMSCRIPTEN_KEYBOARD_ELEMENT", "html", 0);
}

// The page's own button and key go full screen by the browser's means.
void toggleFullScreen() {}
