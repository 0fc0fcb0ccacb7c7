// The hero's moves: walking with push-back and the walk cycle, standing, jumping,
// rising and falling, and the respawn after a hit.
#include "play_state.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <set>

// Checks the hero's movement rules one call at a time, without running a whole game frame. Each
// case rebuilds the field with setUpField, overwrites the shared globals it depends on (hero,
// facingRight, playInput, the rock lists, rockSize), calls one rule and compares the globals
// afterwards. Order matters: setUpField resets that state, so it has to come before a case's own
// values. Rocks stay where a case puts them, because the calls made here move only the hero.
TEST(Walk, CycleEntersAtTheFirstPictureAndStepsWithTicAndTac) {
    struct Case {
        Footstep (*step)();
        int32_t from, to;
        Footstep footstep;
        int32_t facing;
    };
    // Pictures 1 to 8 are the cycle to the right and 10 to 17 the one to the left. A picture
    // outside the cycle being walked, or its last one, leads to the first: right from 12 or from 8
    // gives 1. Tic belongs to entering the first picture and Tac to reaching the fifth, 5 or 14.
    const Case cases[] = {
        {stepRight, 0, 1, Footstep::Tic, 1},  {stepRight, 1, 2, Footstep::None, 1},
        {stepRight, 4, 5, Footstep::Tac, 1},  {stepRight, 7, 8, Footstep::None, 1},
        {stepRight, 8, 1, Footstep::Tic, 1},  {stepRight, 9, 1, Footstep::Tic, 1},
        {stepRight, 12, 1, Footstep::Tic, 1}, {stepLeft, 9, 10, Footstep::Tic, 0},
        {stepLeft, 13, 14, Footstep::Tac, 0}, {stepLeft, 16, 17, Footstep::None, 0},
        {stepLeft, 17, 10, Footstep::Tic, 0}, {stepLeft, 0, 10, Footstep::Tic, 0},
        {stepLeft, 5, 10, Footstep::Tic, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.step == stepLeft ? "left" : "right") << " from " << c.from);
        setUpField();
        // Starts the hero facing the other way, so the check below passes only if the step itself
        // turns him.
        facingRight = 1 - c.facing;
        hero.frame = c.from;
        EXPECT_EQ(c.step(), c.footstep);
        EXPECT_EQ(hero.frame, c.to);
        EXPECT_EQ(facingRight, c.facing);
        EXPECT_EQ(hero.x, c.step == stepLeft ? 158 : 162);
    }
}

// A step is 2 px and the hero is 16 px wide, so flush means the rock's x minus 16 on its left and
// its x plus rockSize on its right. From 41 a step left gives 39, which overlaps the little rock's
// 32 to 40, and the hero is put back at 40.
TEST(Walk, PushedBackFlushAgainstRocksLandedFirst) {
    struct Case {
        const char *name;
        std::vector<Rock> landed, falling;
        int32_t rockSize;
        Footstep (*step)();
        int32_t fromX, heroY, toX;
    };
    // In the case with both lists, the step from 84 reaches 86 and overlaps both rocks. The landed
    // one at 100 decides, giving 100 - 16 = 84; the falling one at 96 would have given 80. At 84
    // the hero still overlaps the falling rock, so no second push follows.
    const Case cases[] = {
        {"right into a landed rock", {{96, 192, 0}}, {}, 32, stepRight, 80, 192, 80},
        {"right up to a landed rock", {{96, 192, 0}}, {}, 32, stepRight, 78, 192, 80},
        {"left into a landed rock", {{32, 192, 0}}, {}, 32, stepLeft, 64, 192, 64},
        {"left into a little rock", {{32, 192, 0}}, {}, 8, stepLeft, 41, 192, 40},
        {"right into a falling rock", {}, {{96, 180, 1}}, 32, stepRight, 80, 192, 80},
        {"left into a falling rock", {}, {{32, 180, 1}}, 32, stepLeft, 64, 192, 64},
        {"landed before falling", {{100, 192, 0}}, {{96, 180, 1}}, 32, stepRight, 84, 192, 84},
        {"on top of the rock, not blocked", {{96, 192, 0}}, {}, 32, stepRight, 84, 176, 86},
        {"the row above, not blocked", {{96, 192, 0}}, {}, 32, stepRight, 84, 160, 86},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setUpField();
        landedRocks = c.landed;
        fallingRocks = c.falling;
        rockSize = c.rockSize;
        hero.x = c.fromX;
        hero.y = c.heroY;
        c.step();
        EXPECT_EQ(hero.x, c.toX);
    }
}

// A respawn ignores rocks, so the hero can appear inside the rock in flight as it passes the
// door's height; stepping out of a rock at the screen's edge must not push the hero off it,
// where walking could never bring it back once that column's pile is taller than a jump.
TEST(Walk, PushBackInsideARockKeepsTheHeroOnScreen) {
    struct Case {
        const char *name;
        Rock falling;
        int32_t rockSize;
        Footstep (*step)();
        int32_t fromX, toX;
    };
    // The flush place can lie off the 320 px screen. Right from 0 inside the rock at column 0
    // would mean 0 - 16 = -16, and left inside the rock at 288 would mean 288 + 32 = 320, while
    // the hero's x has to stay within 0 to 304. The last two cases have room, so there he does
    // land flush, at 96 + 32 = 128 and 96 - 16 = 80.
    const Case cases[] = {
        {"right inside a rock at column 0", {0, 40, 1}, 32, stepRight, 0, 0},
        {"right inside a little rock at column 0", {0, 40, 1}, 8, stepRight, 0, 0},
        {"left inside a rock at the right edge", {288, 40, 1}, 32, stepLeft, 304, 304},
        {"left inside a little rock at the right edge", {312, 40, 1}, 8, stepLeft, 304, 304},
        {"left inside a rock, pushed out on screen", {96, 40, 1}, 32, stepLeft, 112, 128},
        {"right inside a rock, pushed out on screen", {96, 40, 1}, 32, stepRight, 112, 80},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setUpField();
        fallingRocks = {c.falling};
        rockSize = c.rockSize;
        hero.x = c.fromX;
        hero.y = 48;
        c.step();
        EXPECT_EQ(hero.x, c.toX);
    }
}

TEST(Walk, StandingPictureOnlyWithNoDirectionHeld) {
    struct Case {
        int32_t left, right, facing, from, to;
    };
    // With neither direction held the picture becomes 0 facing right or 9 facing left. One held
    // direction, or both at once, leaves the picture as it was.
    const Case cases[] = {
        {0, 0, 1, 5, 0}, {0, 0, 0, 5, 9}, {1, 0, 1, 5, 5}, {0, 1, 0, 12, 12}, {1, 1, 0, 3, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "left " << c.left << " right " << c.right << " facing right " << c.facing);
        setUpField();
        playInput = {c.left, c.right, 0};
        facingRight = c.facing;
        hero.frame = c.from;
        standStill();
        EXPECT_EQ(hero.frame, c.to);
    }
}

TEST(Jump, StartsOnlyWithSupportWhenNotRising) {
    struct Case {
        const char *name;
        std::vector<Rock> landed, falling;
        int32_t heroY, jumpTicks, jump;
        bool starts;
    };
    // Support has to be exact: the hero's feet are at y + 16, so at 176 a rock top at 192 carries
    // him and one at 194 does not. The rock at x 176 only touches the right side of the hero at
    // 160, which is no support either.
    const Case cases[] = {
        {"on the floor", {}, {}, 208, 0, 1, true},
        {"button up", {}, {}, 208, 0, 0, false},
        {"still rising", {}, {}, 208, 3, 1, false},
        {"in the air", {}, {}, 150, 0, 1, false},
        {"on a landed rock", {{150, 192, 0}}, {}, 176, 0, 1, true},
        {"on a falling rock", {}, {{150, 192, 1}}, 176, 0, 1, true},
        {"2 px above a falling rock", {}, {{150, 194, 1}}, 176, 0, 1, false},
        {"beside a landed rock", {{176, 192, 0}}, {}, 176, 0, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setUpField();
        landedRocks = c.landed;
        fallingRocks = c.falling;
        hero.y = c.heroY;
        hero.jumpTicks = c.jumpTicks;
        playInput.jump = c.jump;
        EXPECT_EQ(startJump(), c.starts);
        // A refused jump must leave the counter alone: the case that is still rising keeps its 3
        // ticks instead of starting again at 9.
        EXPECT_EQ(hero.jumpTicks, c.starts ? 9 : c.jumpTicks);
    }
}

TEST(Jump, RisesEighteenPixelsThenFallsBackToTheFloor) {
    setUpField();
    playInput.jump = 1;
    ASSERT_TRUE(startJump());
    // Each of the 9 ticks lifts the hero 2 px, from 208 to 190, and gravity takes nothing off
    // while ticks remain.
    for (int frame = 1; frame <= 9; frame++) moveVertically();
    EXPECT_EQ(hero.y, 190);
    EXPECT_EQ(hero.jumpTicks, 0);
    for (int frame = 1; frame <= 8; frame++) moveVertically();
    EXPECT_EQ(hero.y, 206);
    moveVertically();
    EXPECT_EQ(hero.y, 208);
    moveVertically(); // the floor holds
    EXPECT_EQ(hero.y, 208);
}

TEST(Fall, LandsOnTheTopOfARock) {
    struct Case {
        const char *name;
        std::vector<Rock> landed, falling;
        int32_t fromY, toY;
    };
    // A fall is 2 px a frame, cut short at the first support: from 175 the hero would reach 177
    // but stops at 192 - 16 = 176. Where both lists have a rock under him the landed one decides,
    // since the falling one at 190 would have lifted him to 174.
    const Case cases[] = {
        {"free fall", {}, {}, 100, 102},
        {"held on a landed rock", {{150, 192, 0}}, {}, 176, 176},
        {"onto a landed rock", {{150, 192, 0}}, {}, 175, 176},
        {"landed before falling", {{150, 192, 0}}, {{140, 190, 1}}, 176, 176},
        {"carried by a falling rock", {}, {{150, 194, 1}}, 176, 178},
        {"held on a falling rock", {}, {{150, 192, 1}}, 176, 176},
        {"the floor", {}, {}, 207, 208},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setUpField();
        landedRocks = c.landed;
        fallingRocks = c.falling;
        hero.y = c.fromY;
        moveVertically();
        EXPECT_EQ(hero.y, c.toY);
    }
}

TEST(Respawn, NeverInTheDoorsColumnOrNextToIt) {
    struct Case {
        int32_t doorX;
        std::set<int32_t> refused;
    };
    // A column is refused when it is within 16 px of the door. A door at either edge has a
    // neighbour on one side only, so two columns are refused there instead of three.
    const Case cases[] = {{96, {80, 96, 112}}, {0, {0, 16}}, {304, {288, 304}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "door at " << c.doorX);
        setUpField();
        seedRandom(11);
        exitDoor.x = c.doorX;
        std::set<int32_t> columns;
        for (int i = 0; i < 1000; i++) {
            // An x off the column grid and an odd y show that the respawn writes both, while the
            // jump ticks and picture must come through unchanged.
            hero = {7, 7, 4, 13};
            respawnHero();
            ASSERT_EQ(hero.y, doorY);
            ASSERT_EQ(hero.x % columnWidth, 0);
            ASSERT_FALSE(c.refused.count(hero.x)) << hero.x;
            ASSERT_EQ(hero.jumpTicks, 4);
            ASSERT_EQ(hero.frame, 13);
            columns.insert(hero.x);
        }
        // The screen has 20 columns, and 1000 respawns from a fixed seed are plenty to reach each
        // one that is allowed, so a column wrongly left out shows up too.
        EXPECT_EQ(columns.size(), 20 - c.refused.size());
    }
}
