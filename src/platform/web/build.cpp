// The build id the browser build was made under, for the page's checks to see which build's
// game runs.
#include <emscripten.h>

extern "C" EMSCRIPTEN_KEEPALIVE const char *skyscreeBuild() {
    return SKYSCREE_BUILD_ID;
}
