#include "core/state.h"
#include "play/field.h"
#include "play/rules.h"

#include <cstddef>
#include <vector>

namespace {

// The hero's width overlaps the rock's rockSize width, edges touching not counted.
bool overlapsAcross(const Rock &r) {
    return r.x - heroSize < hero.x && hero.x < r.x + rockSize;
}

// The hero's height overlaps the rock's, edges touching not counted.
bool overlapsBox(const Rock &r) {
    return overlapsAcross(r) && r.y - heroSize < hero.y && hero.y < r.y + rockHeight;
}

// The hero's feet are exactly on the rock's top.
bool standsOn(const Rock &r) {
    return overlapsAcross(r) && r.y == hero.y + heroSize;
}

// Position counted from 1 of the first rock that passes the test, 0 for none.
int32_t firstRock(const std::vector<Rock> &rocks, bool (*test)(const Rock &)) {
    for (std::size_t i = 0; i < rocks.size(); i++)
        if (test(rocks[i])) return int32_t(i + 1);
    return 0;
}

} // namespace

int32_t heroAtExit() {
    return exitDoor.x - heroSize < hero.x && hero.x < exitDoor.x + columnWidth &&
           exitDoor.y - heroSize < hero.y && hero.y <= exitDoor.y;
}

int32_t heroNearExit() {
    return exitDoor.x - 20 <= hero.x && hero.x < exitDoor.x + 20 && exitDoor.y - 20 < hero.y &&
           hero.y < exitDoor.y + 20;
}

int32_t landedRockAtHero() {
    return firstRock(landedRocks, overlapsBox);
}

int32_t fallingRockAtHero() {
    return firstRock(fallingRocks, overlapsBox);
}

int32_t heroOnLandedRock() {
    return firstRock(landedRocks, standsOn);
}

int32_t heroOnFallingRock() {
    return firstRock(fallingRocks, standsOn);
}
