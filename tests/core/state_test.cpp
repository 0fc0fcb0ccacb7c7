// Start values of the shared state. CTest runs every test in a process of its own, so
// these see the globals exactly as static initialisation left them.
#include "shell/state.h"

#include <gtest/gtest.h>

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
