// What the browser checks (tests/web) ask the game in the page: the build it was made under,
// to see which build's game runs, and the game's random sequence.
#include "core/glibcrandom.h"

#include <emscripten.h>

extern "C" {

EMSCRIPTEN_KEEPALIVE const char *skyscreeBuild() {
    return SKYSCREE_BUILD_ID;
}

// The n-th draw (from 1) of the game's random sequence after seeding it with seed, made by
// a generator of its own so that a game running in the page is not moved on.
EMSCRIPTEN_KEEPALIVE int skyscreeRandomDraw(unsigned seed, int n) {
    GlibcRandom random;
    seedGlibcRandom(random, seed);
    int value = -1;
    for (int i = 0; i < n; i++) value = nextGlibcRandom(random);
    return value;
}
}
