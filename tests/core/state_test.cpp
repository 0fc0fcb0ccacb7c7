// Start values of the shared state. CTest runs every test in a process of its own, so
// these see the globals exactly as static initialisation left them.
#include "core/state.h"
#include "play/field.h"

#include <gtest/gtest.h>
#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// A record's fields, to compare two records field by field.
auto fields(const Hero &h) {
    return std::tie(h.x, h.y, h.jumpTicks, h.frame);
}
auto fields(const ExitDoor &d) {
    return std::tie(d.x, d.y);
}
auto fields(const PlayInput &p) {
    return std::tie(p.left, p.right, p.jump);
}
auto fields(const GameStart &g) {
    return std::tie(g.frame, g.checksum);
}
auto fields(const GameEnd &g) {
    return std::tie(g.frame, g.score, g.level);
}

// Every number and record of the game's state holds its start value, and the lists but the
// high scores are empty.
void expectStartValues() {
    const StartValues &v = startValues;
    EXPECT_EQ(screenState, v.screenState);
    EXPECT_EQ(quitRequested, v.quitRequested);
    EXPECT_EQ(level, v.level);
    EXPECT_EQ(lives, v.lives);
    EXPECT_EQ(score, v.score);
    EXPECT_EQ(highlightedScore, v.highlightedScore);
    EXPECT_EQ(rockKind, v.rockKind);
    EXPECT_EQ(rockSize, v.rockSize);
    EXPECT_EQ(fields(hero), fields(v.hero));
    EXPECT_EQ(fields(exitDoor), fields(v.exitDoor));
    EXPECT_EQ(fields(playInput), fields(v.playInput));
    EXPECT_EQ(facingRight, v.facingRight);
    EXPECT_EQ(playStartArmed, v.playStartArmed);
    EXPECT_EQ(volume, v.volume);
    EXPECT_EQ(menuStarted, v.menuStarted);
    EXPECT_EQ(menuChoice, v.menuChoice);
    EXPECT_EQ(menuBigRockX, v.menuBigRockX);
    EXPECT_EQ(menuBigRockY, v.menuBigRockY);
    EXPECT_EQ(pauseStartArmed, v.pauseStartArmed);
    EXPECT_EQ(frameNumber, v.frameNumber);
    EXPECT_EQ(gamesStarted, v.gamesStarted);
    EXPECT_EQ(gamesEnded, v.gamesEnded);
    EXPECT_EQ(fields(lastGameStart), fields(v.lastGameStart));
    EXPECT_EQ(fields(lastGameEnd), fields(v.lastGameEnd));
    EXPECT_TRUE(landedRocks.empty());
    EXPECT_TRUE(fallingRocks.empty());
    EXPECT_TRUE(explosions.empty());
    EXPECT_TRUE(shownExplosions.empty());
    EXPECT_TRUE(menuRocks.empty());
}

} // namespace

TEST(StartValues, GlobalsHoldTheirStartValuesBeforeStartUp) {
    expectStartValues();
    EXPECT_TRUE(highScores.empty());
}

TEST(StartValues, StartFreshPutsEveryGlobalBack) {
    // Every global away from its start value, as a game may leave it.
    screenState = Pause;
    quitRequested = 1;
    level = 12;
    lives = 1;
    score = 345;
    highlightedScore = 2;
    rockKind = Little;
    rockSize = 8;
    hero = {96, 80, 3, 14};
    exitDoor = {288, 48};
    playInput = {1, 1, 1};
    facingRight = 1;
    playStartArmed = 1;
    volume = 35;
    menuStarted = 1;
    menuChoice = 1;
    menuBigRockX = 64;
    menuBigRockY = 150;
    pauseStartArmed = 1;
    frameNumber = 9000;
    gamesStarted = 3;
    gamesEnded = 2;
    lastGameStart = {4000, 77};
    lastGameEnd = {8000, 345, 12};
    highScores = {5, 4, 3, 2, 1};
    landedRocks = fallingRocks = menuRocks = {{0, 208, 0}};
    explosions = shownExplosions = {{32, 48, 2}};

    startFresh(9);
    expectStartValues();
    EXPECT_EQ(highScores,
              std::vector<int32_t>(std::begin(defaultHighScores), std::end(defaultHighScores)));
    seedRandom(9);
    const int32_t first = randomDraw();
    startFresh(9);
    EXPECT_EQ(randomDraw(), first) << "the generator seeded afresh";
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
