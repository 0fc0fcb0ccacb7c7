// A known play field for the rule tests: Big rocks, the door at (96, 48), the hero standing
// on the floor at x 160, no rocks or explosions.
#pragma once

#include "play/rules.h"
#include "shell/state.h"

inline void setUpField() {
    landedRocks.clear();
    fallingRocks.clear();
    explosions.clear();
    rockKind = Big;
    rockSize = 32;
    exitDoor = {96, 48};
    hero = {160, 208, 0, 0};
    playInput = {0, 0, 0};
    facingRight = 0;
    level = 1;
    lives = 3;
    score = 0;
}

// A column of landed rocks at x, from the floor (208) up to and including the top y.
inline void pileUp(int32_t x, int32_t top) {
    for (int32_t y = 208; y >= top; y -= 16) landedRocks.push_back({x, y, 0});
}

inline bool operator==(const Rock &a, const Rock &b) {
    return a.x == b.x && a.y == b.y && a.falling == b.falling;
}

inline bool operator==(const Explosion &a, const Explosion &b) {
    return a.x == b.x && a.y == b.y && a.frame == b.frame;
}
