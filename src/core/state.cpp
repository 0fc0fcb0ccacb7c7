/*
 * Holds the game's state in shared globals, resets it and condenses it into one 64-bit number.
 * Numbers and records get their start values while the program is still initializing; startFresh
 * sets them again, resets the lists and seeds the generator, so the same seed leads to the same
 * state. For a checksum, currentChecksum gathers the globals with a peeked draw, and stateChecksum
 * feeds them to the hash in a fixed order.
 */
#include "core/state.h"

#include "core/recordtext.h"

#include <initializer_list>
#include <iterator>

// Definition order is creation order: the lists are released in reverse at exit.
std::vector<int32_t> highScores;
std::vector<Rock> landedRocks;
std::vector<Rock> fallingRocks;
std::vector<Explosion> explosions;
std::vector<Explosion> shownExplosions;
std::vector<Rock> menuRocks;

// Set to their start values before main, by startValuesPut below.
ScreenState screenState;
int32_t quitRequested;
int32_t level;
int32_t lives;
int32_t score;
int32_t highlightedScore;
RockKind rockKind;
int32_t rockSize;
Hero hero;
ExitDoor exitDoor;
PlayInput playInput;
int32_t facingRight;
int32_t playStartArmed;
int32_t volume;
int32_t menuStarted;
int32_t menuChoice;
int32_t menuBigRockX;
int32_t menuBigRockY;
int32_t pauseStartArmed;
int64_t frameNumber;
int64_t gamesStarted;
int64_t gamesEnded;
GameStart lastGameStart;
GameEnd lastGameEnd;
// putBackStartValues leaves the generator alone; its position comes from seedRandom.
GlibcRandom randomSource = {};

namespace {

// Puts every number and record of the game's state back to its start value; the lists aside.
void putBackStartValues() {
    screenState = startValues.screenState;
    quitRequested = startValues.quitRequested;
    level = startValues.level;
    lives = startValues.lives;
    score = startValues.score;
    highlightedScore = startValues.highlightedScore;
    rockKind = startValues.rockKind;
    rockSize = startValues.rockSize;
    hero = startValues.hero;
    exitDoor = startValues.exitDoor;
    playInput = startValues.playInput;
    facingRight = startValues.facingRight;
    playStartArmed = startValues.playStartArmed;
    volume = startValues.volume;
    menuStarted = startValues.menuStarted;
    menuChoice = startValues.menuChoice;
    menuBigRockX = startValues.menuBigRockX;
    menuBigRockY = startValues.menuBigRockY;
    pauseStartArmed = startValues.pauseStartArmed;
    frameNumber = startValues.frameNumber;
    gamesStarted = startValues.gamesStarted;
    gamesEnded = startValues.gamesEnded;
    lastGameStart = startValues.lastGameStart;
    lastGameEnd = startValues.lastGameEnd;
}

// A fresh process holds the start values before main, as startFresh puts them back.
[[maybe_unused]] const bool startValuesPut = (putBackStartValues(), true);

} // namespace

void startFresh(uint32_t seed) {
    putBackStartValues();
    // Until the first startFresh this list is empty, unlike the numbers above.
    highScores.assign(std::begin(defaultHighScores), std::end(defaultHighScores));
    fallingRocks.clear();
    landedRocks.clear();
    explosions.clear();
    shownExplosions.clear();
    menuRocks.clear();
    seedRandom(seed);
}

void seedRandom(uint32_t seed) {
    seedGlibcRandom(randomSource, seed);
}

int32_t randomDraw() {
    return nextGlibcRandom(randomSource);
}

int32_t nextRandomDraw() {
    // Drawing from the global itself would make taking a checksum change every later draw.
    GlibcRandom copy = randomSource;
    return nextGlibcRandom(copy);
}

namespace {

// Takes the number's 4 bytes, lowest first, into an FNV-1a 64 hash.
void mix(uint64_t &hash, int32_t number) {
    // For example, 258 (0x102) feeds the bytes 2, 1, 0, 0, and -1 feeds 255 four times.
    for (int shift = 0; shift < 32; shift += 8) {
        hash ^= (uint32_t(number) >> shift) & 0xFF;
        hash *= 0x100000001b3;
    }
}

void mix(uint64_t &hash, std::span<const Rock> rocks) {
    // The length marks where a list ends. One falling rock and no landed one feeds 1, x, y,
    // falling, 0; the reverse feeds 0, 1, x, y, falling, so the two differ.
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
    // The hash depends on order: moving, adding or dropping a field here changes every checksum.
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

uint64_t currentChecksum() {
    // Filled by position, so the order must match SummedState's fields. The spans view the global
    // lists without copying them, which holds for the length of this call.
    return stateChecksum({hero, exitDoor, fallingRocks, landedRocks, menuBigRockX, menuBigRockY,
                          menuRocks, explosions, nextRandomDraw()});
}

FinalState finalStateAt(int64_t frames) {
    // Level, lives, score, volume and the high scores are listed separately because the checksum
    // does not cover them.
    return {frames, screenState, level, lives, score, volume, highScores, currentChecksum()};
}
