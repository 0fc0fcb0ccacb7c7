#include "core/state.h"
#include "play/field.h"
#include "play/rules.h"

#include <algorithm>

namespace {

constexpr int32_t jumpLength = 9; // frames of rising per jump: 18 px at fallStep

// A hero respawned inside a rock is pushed out to the far side of it, which at the screen's
// edge is off the screen, where walking could never bring it back; it stays in the rock there.
void keepOnScreen() {
    hero.x = std::clamp(hero.x, 0, rightEdgeX);
}

} // namespace

void respawnHero() {
    // At the door's height heroNearExit refuses exactly the door's column and its two
    // neighbours; rocks are not looked at.
    do {
        hero.y = exitDoor.y;
        hero.x = randomColumn();
    } while (heroNearExit());
}

Footstep stepLeft() {
    hero.x -= heroStep;
    if (int32_t k = landedRockAtHero())
        hero.x = landedRocks[k - 1].x + rockSize;
    else if (int32_t k = fallingRockAtHero())
        hero.x = fallingRocks[k - 1].x + rockSize;
    keepOnScreen();
    hero.frame = hero.frame >= 9 && hero.frame <= 16 ? hero.frame + 1 : 10;
    facingRight = 0;
    return hero.frame == 10 ? Footstep::Tic : hero.frame == 14 ? Footstep::Tac : Footstep::None;
}

Footstep stepRight() {
    hero.x += heroStep;
    if (int32_t k = landedRockAtHero())
        hero.x = landedRocks[k - 1].x - heroSize;
    else if (int32_t k = fallingRockAtHero())
        hero.x = fallingRocks[k - 1].x - heroSize;
    keepOnScreen();
    hero.frame = hero.frame >= 0 && hero.frame <= 7 ? hero.frame + 1 : 1;
    facingRight = 1;
    return hero.frame == 1 ? Footstep::Tic : hero.frame == 5 ? Footstep::Tac : Footstep::None;
}

void standStill() {
    if (!playInput.left && !playInput.right) hero.frame = facingRight ? 0 : 9;
}

// A hero carried down by a falling rock cannot jump off it: the rock has already moved
// this frame, so the hero's feet are 2 px above its top.
bool startJump() {
    if (!playInput.jump || hero.jumpTicks != 0) return false;
    if (hero.y != floorY && !heroOnLandedRock() && !heroOnFallingRock()) return false;
    hero.jumpTicks = jumpLength;
    return true;
}

// Nothing is tested on the way up; on the way down every step that overlaps a rock puts
// the hero back on its top, which is what holds it on a pile or carries it on a falling rock.
void moveVertically() {
    if (hero.jumpTicks > 0) {
        hero.jumpTicks -= 1;
        hero.y -= fallStep;
        return;
    }
    hero.y += fallStep;
    if (hero.y > floorY)
        hero.y = floorY;
    else if (int32_t k = landedRockAtHero())
        hero.y = landedRocks[k - 1].y - heroSize;
    else if (int32_t k = fallingRockAtHero())
        hero.y = fallingRocks[k - 1].y - heroSize;
}
