/*
 * Defines the globals that the screens and play share, the random generator and the checksum that
 * sums the state up. Handlers change the globals directly, and draws advance randomSource, which
 * seedRandom must fill first.
 */
#include "shell/state.h"

#include <initializer_list>

// Definition order is creation order: the lists are released in reverse at exit.
std::vector<int32_t> highScores;
std::vector<Rock> landedRocks;
std::vector<Rock> fallingRocks;
std::vector<Explosion> explosions;
Hero hero = {0, 0, 0, 0};
ExitDoor exitDoor = {0, 0};

// startFresh assigns these start values again, so a changed default belongs in both places.
ScreenState screenState = Intro;
int32_t quitRequested = 0;
int32_t level = 1;
int32_t lives = 3;
int32_t score = 0;
int32_t highlightedScore = -1;
int64_t gamesStarted = 0;
int64_t gamesEnded = 0;
RockKind rockKind = Big;
int32_t rockSize = 32;
const int32_t fallStep = 2;
GlibcRandom randomSource = {};

void seedRandom(uint32_t seed) {
    seedGlibcRandom(randomSource, seed);
}

int32_t randomDraw() {
    return nextGlibcRandom(randomSource);
}

int32_t nextRandomDraw() {
    GlibcRandom copy = randomSource;
    return nextGlibcRandom(copy);
}

namespace {

// Takes the number's 4 bytes, lowest first, into an FNV-1a 64 hash.
void mix(uint64_t &hash, int32_t number) {
    for (int shift = 0; shift < 32; shift += 8) {
        // The cast makes the shift work on plain bits: 258 gives bytes 2, 1, 0, 0, and -1 gives
        // 255 four times.
        hash ^= (uint32_t(number) >> shift) & 0xFF;
        hash *= 0x100000001b3;
    }
}

void mix(uint64_t &hash, std::span<const Rock> rocks) {
    // The count goes in first, so a rock moved from the end of one list to the start of the next
    // changes the bytes hashed.
    mix(hash, int32_t(rocks.size()));
    for (const Rock &rock : rocks) {
        mix(hash, rock.x);
        mix(hash, rock.y);
        mix(hash, rock.falling);
    }
}

} // namespace

uint64_t stateChecksum(const SummedState &state) {
    uint64_t hash = 0xcbf29ce484222325;
    // The order of the mixes is part of the result: changing it makes recordings already closed
    // differ when replayed.
    for (int32_t number : {state.hero.x, state.hero.y, state.hero.jumpTicks, state.hero.frame,
                           state.door.x, state.door.y})
        mix(hash, number);
    mix(hash, state.fallingRocks);
    mix(hash, state.landedRocks);
    mix(hash, state.menuBigRockX);
    mix(hash, state.menuBigRockY);
    mix(hash, state.menuRocks);
    mix(hash, int32_t(state.explosions.size()));
    for (const Explosion &explosion : state.explosions) {
        mix(hash, explosion.x);
        mix(hash, explosion.y);
        mix(hash, explosion.frame);
    }
    mix(hash, state.nextDraw);
    return hash;
}
