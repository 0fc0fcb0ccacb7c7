// The C library's rand() and srand() for the browser build, giving the desktop's sequence,
// so that a seed or a recording plays the same game in the page as on the desktop.
#include "platform/glibcrandom.h"

#include <cstdlib>

namespace {

GlibcRandom generator;
bool seeded = false;

} // namespace

extern "C" void srand(unsigned seed) {
    seedGlibcRandom(generator, seed);
    seeded = true;
}

// Unseeded, rand() draws as after srand(1), as the C library's does.
extern "C" int rand() {
    if (!seeded) srand(1);
    return nextGlibcRandom(generator);
}
