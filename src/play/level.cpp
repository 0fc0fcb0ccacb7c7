#include "core/state.h"
#include "play/field.h"
#include "play/play.h"
#include "play/rules.h"

namespace {

// Width in px of each rock kind, indexed by RockKind.
constexpr int32_t rockSizes[3] = {32, 16, 8};

} // namespace

// The random draws come in a fixed order (kind, door column, first rock) so that a
// seed gives the same level.
void startLevel() {
    landedRocks.clear();
    fallingRocks.clear();
    explosions.clear();
    rockKind = RockKind(randomDraw() % 3);
    level = level + 1;
    rockSize = rockSizes[rockKind];
    exitDoor.y = doorY;
    exitDoor.x = randomColumn();
    // Only the position: a jump in progress and the picture go on in the new level.
    hero.x = heroStartX;
    hero.y = heroStartY;
    spawnRock();
}

void spawnRock() {
    int32_t r = randomDraw();
    int32_t columns = screenWidth / rockSize;
    fallingRocks.push_back({(r % columns) * rockSize, rockStartY, 1});
}

int32_t randomColumn() {
    return (randomDraw() % columnCount) * columnWidth;
}
