// Setting up a level and spawning rocks from the C library's rand.
#include "play/play.h"
#include "play_state.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <set>

// Predicts a level from the raw random draws, then starts it from the same seed and compares. The
// order of draws is part of the rules: the kind fixes rockSize, which the first rock's column
// depends on. With seed 1 the draws 1804289383, 846930886 and 1681692777 give kind 1 (16 px), the
// door at 6 * 16 = 96 and the rock at 17 * 16 = 272. The second test covers the range of spawn
// columns for each size.
TEST(Level, DrawsKindDoorAndFirstRockInThatOrder) {
    const int32_t sizes[3] = {32, 16, 8};
    std::set<int32_t> kindsSeen;
    for (unsigned seed = 1; seed <= 30; seed++) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        seedRandom(seed);
        int draws[4];
        for (int &draw : draws) draw = randomDraw();

        setUpField();
        hero = {3, 100, 5, 12}; // a jump in progress and a walking picture
        level = 4;
        score = 17;
        lives = 2;
        landedRocks = {{0, 208, 0}};
        fallingRocks = {{32, 100, 1}};
        explosions = {{64, 48, 2}};
        // Seeds again because the prediction used up draws and setUpField reseeds the generator
        // with 1.
        seedRandom(seed);
        startLevel();

        int32_t kind = draws[0] % 3;
        int32_t size = sizes[kind];
        kindsSeen.insert(kind);
        EXPECT_EQ(rockKind, kind);
        EXPECT_EQ(rockSize, size);
        EXPECT_EQ(level, 5);
        EXPECT_EQ(exitDoor.x, (draws[1] % columnCount) * columnWidth);
        EXPECT_EQ(exitDoor.y, doorY);
        EXPECT_EQ(hero.x, heroStartX);
        EXPECT_EQ(hero.y, heroStartY);
        EXPECT_EQ(hero.jumpTicks, 5);
        EXPECT_EQ(hero.frame, 12);
        EXPECT_EQ(score, 17);
        EXPECT_EQ(lives, 2);
        EXPECT_TRUE(landedRocks.empty());
        EXPECT_TRUE(explosions.empty());
        ASSERT_EQ(fallingRocks.size(), 1u);
        EXPECT_EQ(fallingRocks[0], (Rock{(draws[2] % (screenWidth / size)) * size, rockStartY, 1}));

        // Every later rock takes the next draw.
        spawnRock();
        ASSERT_EQ(fallingRocks.size(), 2u);
        EXPECT_EQ(fallingRocks[1], (Rock{(draws[3] % (screenWidth / size)) * size, rockStartY, 1}));
    }
    EXPECT_EQ(kindsSeen.size(), 3u) << "the seeds should reach every rock kind";
}

TEST(Level, RocksStayInsideTheColumnsOfEverySize) {
    setUpField();
    seedRandom(7);
    for (int32_t size : {32, 16, 8}) {
        rockSize = size;
        std::set<int32_t> columns;
        for (int i = 0; i < 2000; i++) {
            // Emptying the list keeps the new rock at index 0, since spawnRock appends.
            fallingRocks.clear();
            spawnRock();
            const Rock &rock = fallingRocks[0];
            ASSERT_EQ(rock.x % size, 0);
            ASSERT_GE(rock.x, 0);
            ASSERT_LE(rock.x, 320 - size);
            columns.insert(rock.x);
        }
        // Sizes 32, 16 and 8 give 10, 20 and 40 columns.
        EXPECT_EQ(int32_t(columns.size()), 320 / size) << "size " << size;
    }
}
