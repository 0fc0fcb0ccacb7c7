// The game's random sequence: glibc's additive feedback generator (its random() of type 3,
// which rand() gives after srand), made by the game itself so that a seed gives the same
// game wherever the game runs. Plain state and pure functions.
#pragma once

#include <cstdint>

// The generator's last 34 values, a ring indexed by the count of values made so far.
struct GlibcRandom {
    uint32_t values[34];
    uint32_t made;
};

// Seeds the generator as srand(seed) does: seed 0 is taken as 1.
void seedGlibcRandom(GlibcRandom &random, uint32_t seed);

// The next draw, as rand() gives it: 0 to 2147483647.
int32_t nextGlibcRandom(GlibcRandom &random);
