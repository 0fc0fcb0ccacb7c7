#include "core/glibcrandom.h"

namespace {

constexpr uint32_t ring = 34;       // values kept: the longest lag, 31, plus the shorter, 3
constexpr uint32_t discarded = 310; // values made after seeding before the first draw

uint32_t &at(GlibcRandom &random, uint32_t index) {
    return random.values[index % ring];
}

// The next value of the lagged sum r[i] = r[i - 3] + r[i - 31], modulo 2^32.
uint32_t step(GlibcRandom &random) {
    uint32_t i = random.made++;
    return at(random, i) = at(random, i - 3) + at(random, i - 31);
}

} // namespace

void seedGlibcRandom(GlibcRandom &random, uint32_t seed) {
    // The first 31 values come from the multiplicative generator x * 16807 mod (2^31 - 1),
    // computed with Schrage's method on signed 32-bit values, as the C library does; seeds
    // of 2^31 and above therefore start from a negative number.
    int32_t word = int32_t(seed == 0 ? 1 : seed);
    random.values[0] = uint32_t(word);
    for (uint32_t i = 1; i < 31; i++) {
        int32_t high = word / 127773;
        int32_t low = word % 127773;
        word = 16807 * low - 2836 * high;
        if (word < 0) word += 2147483647;
        random.values[i] = uint32_t(word);
    }
    for (uint32_t i = 31; i < ring; i++) random.values[i] = random.values[i - 31];
    random.made = ring;
    for (uint32_t i = 0; i < discarded; i++) step(random);
}

int32_t nextGlibcRandom(GlibcRandom &random) {
    return int32_t(step(random) >> 1);
}
