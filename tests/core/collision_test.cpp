// The six collision tests: where each is strict and where inclusive.
#include "play_state.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct At {
    int32_t x, y, expected;
};

void expectEach(const char *what, int32_t (*test)(), const std::vector<At> &cases) {
    for (const At &c : cases) {
        SCOPED_TRACE(testing::Message() << what << " hero at " << c.x << "," << c.y);
        hero.x = c.x;
        hero.y = c.y;
        EXPECT_EQ(test(), c.expected);
    }
}

} // namespace

TEST(Collision, DoorTestsAgainstTheDoorAt96And48) {
    setUpField();
    expectEach("heroAtExit", heroAtExit,
               {{96, 48, 1},
                {81, 48, 1}, // 15 px left
                {80, 48, 0}, // 16 px left: only touching
                {111, 48, 1},
                {112, 48, 0},
                {96, 33, 1}, // top at most 15 px above the door's
                {96, 32, 0},
                {96, 49, 0}, // overlapping only the door's lower part
                {96, 50, 0}});
    expectEach("heroNearExit", heroNearExit,
               {{76, 48, 1}, // 20 px left counts
                {75, 48, 0},
                {115, 48, 1},
                {116, 48, 0}, // 20 px right does not
                {96, 29, 1},
                {96, 28, 0},
                {96, 67, 1},
                {96, 68, 0}});
}

TEST(Collision, RockTestsAreStrictOverlapsOrExactStanding) {
    struct Case {
        const char *name;
        std::vector<Rock> *list;
        int32_t (*overlap)();
        int32_t (*standing)();
    };
    const Case lists[] = {
        {"landed", &landedRocks, landedRockAtHero, heroOnLandedRock},
        {"falling", &fallingRocks, fallingRockAtHero, heroOnFallingRock},
    };
    for (const Case &l : lists) {
        SCOPED_TRACE(l.name);
        setUpField();
        rockSize = 32;
        // The rock that matters is second: the result counts from 1.
        *l.list = {{256, 100, 0}, {64, 192, 0}};
        expectEach("overlap", l.overlap,
                   {{64, 192, 2},
                    {49, 192, 2},
                    {48, 192, 0}, // touching the rock's left side
                    {95, 192, 2},
                    {96, 192, 0}, // touching its right side
                    {64, 177, 2},
                    {64, 176, 0}, // standing on it
                    {64, 207, 2},
                    {64, 208, 0}});
        expectEach("standing", l.standing,
                   {{64, 176, 2},
                    {49, 176, 2},
                    {48, 176, 0},
                    {95, 176, 2},
                    {96, 176, 0},
                    {64, 175, 0},
                    {64, 177, 0},
                    {64, 192, 0}});

        // Little rocks are 8 px wide, the hero always 16.
        rockSize = 8;
        expectEach("little overlap", l.overlap, {{71, 192, 2}, {72, 192, 0}, {49, 192, 2}});
        expectEach("little standing", l.standing, {{71, 176, 2}, {72, 176, 0}});

        // Of two rocks that both touch the hero, the first in the list is reported.
        rockSize = 32;
        *l.list = {{256, 100, 0}, {64, 192, 0}, {80, 192, 0}};
        hero = {78, 190, 0, 0};
        EXPECT_EQ(l.overlap(), 2);
        hero.y = 176;
        EXPECT_EQ(l.standing(), 2);
        l.list->clear();
        EXPECT_EQ(l.overlap(), 0);
        EXPECT_EQ(l.standing(), 0);
    }
}

TEST(Collision, LandedAndFallingTestsLookOnlyAtTheirOwnList) {
    setUpField();
    landedRocks = {{64, 192, 0}};
    hero = {64, 176, 0, 0};
    EXPECT_EQ(heroOnLandedRock(), 1);
    EXPECT_EQ(heroOnFallingRock(), 0);
    hero.y = 192;
    EXPECT_EQ(landedRockAtHero(), 1);
    EXPECT_EQ(fallingRockAtHero(), 0);
}
