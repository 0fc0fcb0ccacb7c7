// A known play field for the rule tests: the state a fresh process has (Big rocks, no rocks
// or explosions, level 1, 3 lives, score 0, the generator seeded with 1), with the door at
// (96, 48) and the hero standing on the floor at x 160.
#pragma once

#include "core/state.h"
#include "play/field.h"
#include "play/rules.h"

inline void setUpField() {
    startFresh(1);
    exitDoor = {96, 48};
    hero = {160, floorY, 0, 0};
}

// A column of landed rocks at x, from the floor (208) up to and including the top y.
inline void pileUp(int32_t x, int32_t top) {
    for (int32_t y = floorY; y >= top; y -= 16) landedRocks.push_back({x, y, 0});
}

inline bool operator==(const Rock &a, const Rock &b) {
    return a.x == b.x && a.y == b.y && a.falling == b.falling;
}

inline bool operator==(const Explosion &a, const Explosion &b) {
    return a.x == b.x && a.y == b.y && a.frame == b.frame;
}
