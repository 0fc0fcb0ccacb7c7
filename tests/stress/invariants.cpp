#include "invariants.h"

#include "core/state.h"
#include "media/sounds.h"
#include "screens/screens.h"

#include <cstdint>

namespace {

constexpr int32_t floorRest = 208;  // y of a rock on the floor
constexpr int32_t rowPitch = 16;    // every rock is 16 px high, whatever its width
constexpr int32_t columnRocks = 10; // a full column: rocks at 208, 192, ..., 64
// The least hero.y: a hero respawned at the door's height (48) inside the rock in flight falls
// to 50 and is put on that rock's top, and the highest rock overlapping it there is at 36; a
// jump from the top of a full pile (48) only rises to 30.
constexpr int32_t heroHighest = 20;

std::string at(const std::string &what, int32_t x, int32_t y) {
    return what + " at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// Whether x is the left edge of one of the current level's columns.
bool inColumn(int32_t x) {
    return x >= 0 && x <= 320 - rockSize && x % rockSize == 0;
}

std::string brokenKind() {
    constexpr int32_t sizes[3] = {32, 16, 8};
    if (rockKind < Big || rockKind > Little) return "rock kind " + std::to_string(rockKind);
    if (rockSize != sizes[rockKind])
        return "rock size " + std::to_string(rockSize) + " for kind " + std::to_string(rockKind);
    return "";
}

// In flight: moved 2 px a frame from -16, so always even and above the floor.
std::string brokenFalling() {
    for (const Rock &rock : fallingRocks) {
        if (rock.falling != 1) return at("rock in flight not marked falling", rock.x, rock.y);
        if (!inColumn(rock.x)) return at("rock in flight off the columns", rock.x, rock.y);
        if (rock.y < -16 || rock.y >= floorRest || rock.y % 2 != 0)
            return at("rock in flight at a height it cannot reach", rock.x, rock.y);
    }
    return "";
}

// At rest: in a column, on a row 208 - 16k, and each column stacked from the floor up
// without gaps or doubles, ten rocks at most.
std::string brokenPile() {
    uint32_t rowsOfColumn[320 / 8] = {}; // bit k: a rock on row k (y = 208 - 16k)
    for (const Rock &rock : landedRocks) {
        if (rock.falling != 0) return at("landed rock marked falling", rock.x, rock.y);
        if (!inColumn(rock.x)) return at("landed rock off the columns", rock.x, rock.y);
        int32_t k = (floorRest - rock.y) / rowPitch;
        if ((floorRest - rock.y) % rowPitch != 0 || k < 0 || k >= columnRocks)
            return at("landed rock off the rows", rock.x, rock.y);
        uint32_t &rows = rowsOfColumn[rock.x / rockSize];
        if (rows & (1u << k)) return at("two landed rocks", rock.x, rock.y);
        rows |= 1u << k;
    }
    for (int32_t column = 0; column < 320 / rockSize; column++) {
        uint32_t rows = rowsOfColumn[column];
        if ((rows & (rows + 1)) != 0)
            return "gap in the pile of the column at x " + std::to_string(column * rockSize);
    }
    return "";
}

std::string brokenExplosions() {
    for (const Explosion &explosion : explosions) {
        if (explosion.frame < 0 || explosion.frame > 6)
            return at("explosion with frame " + std::to_string(explosion.frame), explosion.x,
                      explosion.y);
        if (!inColumn(explosion.x) || explosion.y != exitDoor.y)
            return at("explosion away from the door row's columns", explosion.x, explosion.y);
    }
    return "";
}

// During a game, paused or not: one rock in flight, a live hero on the screen between the
// floor and the highest it can be put, and a door on the top row.
std::string brokenGame() {
    if (screenState != Play && screenState != Pause) return "";
    if (fallingRocks.size() != 1)
        return std::to_string(fallingRocks.size()) + " rocks in flight during a game";
    if (lives < 1) return "a game going on with " + std::to_string(lives) + " lives";
    if (exitDoor.y != 48 || exitDoor.x < 0 || exitDoor.x > 304 || exitDoor.x % 16 != 0)
        return at("door", exitDoor.x, exitDoor.y);
    if (hero.x < 0 || hero.x > 304 || hero.y < heroHighest || hero.y > floorRest)
        return at("hero off its range", hero.x, hero.y);
    return "";
}

std::string brokenCounters() {
    if (screenState < Intro || screenState > Pause)
        return "screen state " + std::to_string(screenState);
    if (lives < 0 || lives > 3) return "lives " + std::to_string(lives);
    if (score < 0) return "score " + std::to_string(score);
    if (level < 1) return "level " + std::to_string(level);
    if (hero.frame < 0 || hero.frame > 17) return "hero picture " + std::to_string(hero.frame);
    if (volume < 0 || volume > 128) return "volume " + std::to_string(volume);
    return "";
}

std::string brokenTable() {
    if (highScores.size() != 5)
        return "high-score table of " + std::to_string(highScores.size()) + " entries";
    for (size_t i = 1; i < highScores.size(); i++)
        if (highScores[i] > highScores[i - 1])
            return "high-score table out of order at entry " + std::to_string(i);
    if (highlightedScore < -1 || highlightedScore > 4)
        return "highlighted entry " + std::to_string(highlightedScore);
    return "";
}

// The menu's decorative rocks fall 1 px a frame in 16 px columns and start again at -16
// once past 240.
bool offMenuPath(int32_t x, int32_t y) {
    return x < 0 || x > 304 || x % 16 != 0 || y < -16 || y > 240;
}

std::string brokenMenu() {
    if (menuRocks.size() > 3) return std::to_string(menuRocks.size()) + " menu rocks";
    for (const Rock &rock : menuRocks)
        if (offMenuPath(rock.x, rock.y)) return at("menu rock", rock.x, rock.y);
    if (menuStarted && offMenuPath(menuBigRockX, menuBigRockY))
        return at("first menu rock", menuBigRockX, menuBigRockY);
    return "";
}

} // namespace

std::string brokenInvariant() {
    for (auto check : {brokenCounters, brokenTable, brokenKind, brokenGame, brokenFalling,
                       brokenPile, brokenExplosions, brokenMenu}) {
        std::string broken = check();
        if (!broken.empty()) return broken;
    }
    return "";
}
