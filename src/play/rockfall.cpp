#include "core/state.h"
#include "play/field.h"
#include "play/play.h"
#include "play/rules.h"

#include <cstddef>

namespace {

// The first landed rock that the falling rock p has reached, or null.
const Rock *catcherOf(const Rock &p) {
    for (const Rock &q : landedRocks)
        if (p.x > q.x - rockSize && p.x < q.x + rockSize && p.y >= q.y - rockHeight &&
            p.y < q.y + rockHeight)
            return &q;
    return nullptr;
}

// Takes the rock at position i out of flight, sets the next one falling and scores.
void finishLanding(std::size_t i) {
    fallingRocks.erase(fallingRocks.begin() + i);
    spawnRock();
    scoreLanding();
}

// Removes the first explosion that has shown all its pictures.
void removeFinishedExplosion() {
    for (std::size_t i = 0; i < explosions.size(); i++)
        if (explosions[i].frame >= explosionPictures) {
            explosions.erase(explosions.begin() + i);
            return;
        }
}

} // namespace

RockEvent stepRocks() {
    for (std::size_t i = 0; i < fallingRocks.size(); i++) {
        Rock &p = fallingRocks[i];
        if (p.falling != 1) continue;
        p.y += fallStep;
        if (p.y >= floorY) {
            p.y = floorY;
            p.falling = 0;
            landedRocks.push_back(p);
            finishLanding(i);
            return RockEvent::Landed;
        }
        if (const Rock *q = catcherOf(p)) {
            p.y = q->y - rockHeight;
            p.falling = 0;
            // A rock never rests in the door row: the column is full, and it breaks apart.
            bool explodes = p.y == exitDoor.y;
            if (explodes)
                explosions.push_back({p.x, p.y, 0});
            else
                landedRocks.push_back(p);
            finishLanding(i);
            return explodes ? RockEvent::Exploded : RockEvent::Landed;
        }
    }
    // Only on a call without a landing, so a landing frame never clears an explosion.
    removeFinishedExplosion();
    return RockEvent::None;
}

// hero.y is where the previous frame left the hero: rocks move before the hero does.
void scoreLanding() {
    if (hero.y > exitDoor.y)
        score = score + 1;
    else if (score > 0)
        score = score - 1;
}

void ageExplosions() {
    shownExplosions.clear();
    for (Explosion &explosion : explosions) {
        if (explosion.frame < 0 || explosion.frame >= explosionPictures) continue;
        shownExplosions.push_back(explosion);
        explosion.frame += 1;
    }
}
