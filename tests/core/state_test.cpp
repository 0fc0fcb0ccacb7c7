// Start values of the shared state. CTest runs every test in a process of its own, so
// these see the globals exactly as static initialisation left them.
#include "core/state.h"
#include "play/field.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

TEST(StartValues, GlobalsHoldTheirStartValuesBeforeStartUp) {
    EXPECT_EQ(screenState, Intro);
    EXPECT_EQ(quitRequested, 0);
    EXPECT_EQ(level, 1);
    EXPECT_EQ(lives, 3);
    EXPECT_EQ(score, 0);
    EXPECT_EQ(highlightedScore, -1);
    EXPECT_EQ(rockKind, Big);
    EXPECT_EQ(rockSize, 32);
    EXPECT_EQ(fallStep, 2);
    EXPECT_TRUE(highScores.empty());
    EXPECT_TRUE(landedRocks.empty());
    EXPECT_TRUE(fallingRocks.empty());
    EXPECT_TRUE(explosions.empty());
    EXPECT_EQ(hero.x | hero.y | hero.jumpTicks | hero.frame, 0);
    EXPECT_EQ(exitDoor.x | exitDoor.y, 0);
}

namespace {

// A small field with rocks in every list, as it may stand at the end of a recording.
struct SummedField {
    std::vector<Rock> falling = {{64, -16, 1}};
    std::vector<Rock> landed = {{0, 208, 0}, {32, 208, 0}, {32, 192, 0}};
    std::vector<Rock> menu = {{16, 10, 1}};
    std::vector<Explosion> explosions = {{128, 48, 2}};
    int32_t nextDraw = 1804289383;

    uint64_t checksum() const {
        return stateChecksum(
            {{160, 208, 0, 3}, {96, 48}, falling, landed, 144, 77, menu, explosions, nextDraw});
    }
};

} // namespace

TEST(StateChecksum, IsFnv1aOverTheFieldsLowestByteFirst) {
    // Worked out apart from the game, from the fields as 4-byte little-endian numbers: the
    // same on an ARM core and in the browser.
    EXPECT_EQ(SummedField().checksum(), 0x25c209b0335d6c4cull);
    EXPECT_EQ(SummedField().checksum(), SummedField().checksum());
}

TEST(StateChecksum, ChangesWithAnyDifferenceInTheField) {
    const uint64_t original = SummedField().checksum();
    struct Case {
        const char *name;
        void (*change)(SummedField &);
    };
    const Case cases[] = {
        {"one rock's y", [](SummedField &f) { f.landed[2].y = 176; }},
        {"the pile's order", [](SummedField &f) { std::swap(f.landed[0], f.landed[1]); }},
        {"a landed rock still falling", [](SummedField &f) { f.landed[2].falling = 1; }},
        {"a rock moved to another list",
         [](SummedField &f) {
             f.falling.push_back(f.landed.back());
             f.landed.pop_back();
         }},
        {"an explosion's frame", [](SummedField &f) { f.explosions[0].frame = 3; }},
        {"no explosion", [](SummedField &f) { f.explosions.clear(); }},
        {"a menu rock", [](SummedField &f) { f.menu[0].x = 32; }},
        {"the generator's next draw", [](SummedField &f) { f.nextDraw = 846930886; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SummedField field;
        c.change(field);
        EXPECT_NE(field.checksum(), original);
    }
}
