// The rock in flight: falling, coming to rest, exploding at the door's height, scoring,
// and clearing finished explosions.
#include "play_state.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Steps the rocks until something happens, at most limit calls; returns the call count.
int stepsUntilEvent(RockEvent &event, int limit = 500) {
    // Counts from 1, so the result includes the call that brought the event: a rock that lands on
    // its first step gives 1.
    for (int call = 1; call <= limit; call++) {
        event = stepRocks();
        if (event != RockEvent::None) return call;
    }
    // No real call count is -1, so a rock that never comes to rest fails the caller's comparison
    // instead of looping for ever; event is then None.
    return -1;
}

} // namespace

TEST(RockFall, EmptyColumnRestsOnTheFloorOnThe112thCall) {
    // A rock falls 2 px a call from y -16: after 111 calls it is at -16 + 222 = 206, and the 112th
    // brings it to the floor row at 208.
    setUpField();
    fallingRocks = {{64, rockStartY, 1}};
    for (int call = 1; call <= 111; call++) ASSERT_EQ(stepRocks(), RockEvent::None) << call;
    EXPECT_EQ(fallingRocks[0].y, 206);
    EXPECT_TRUE(landedRocks.empty());

    // Seeding twice with the same number rewinds the generator, so the draw read here is the one
    // the landing uses. Any other draw made in that call before the spawn's would break the match.
    seedRandom(3);
    int next = randomDraw(); // the draw the landing's spawn is about to make
    seedRandom(3);
    EXPECT_EQ(stepRocks(), RockEvent::Landed);
    EXPECT_EQ(landedRocks, (std::vector<Rock>{{64, 208, 0}}));
    // The landing call itself puts the next rock in the air, in one of ten columns 32 px wide, x
    // from 0 to 288.
    EXPECT_EQ(fallingRocks, (std::vector<Rock>{{(next % 10) * 32, rockStartY, 1}}));
    EXPECT_EQ(score, 1);
}

TEST(RockFall, RestsFlushOnThePileOfItsOwnColumnOnly) {
    struct Case {
        const char *name;
        int32_t rockX, pileX, pileTop, restY, calls;
    };
    // Rocks stack 16 px apart, so restY is pileTop - 16, and calls is (restY + 16) / 2: a pile
    // topped at 128 gives 112 and 64 calls. Neighbouring piles leave the floor's 208 and 112
    // calls.
    const Case cases[] = {
        {"on a rock at 208", 64, 64, 208, 192, 104},
        {"on a pile topped at 128", 64, 64, 128, 112, 64},
        {"beside a pile to the left", 64, 32, 64, 208, 112},
        {"beside a pile to the right", 64, 96, 64, 208, 112},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setUpField();
        pileUp(c.pileX, c.pileTop);
        size_t pile = landedRocks.size();
        fallingRocks = {{c.rockX, rockStartY, 1}};
        RockEvent event;
        EXPECT_EQ(stepsUntilEvent(event), c.calls);
        EXPECT_EQ(event, RockEvent::Landed);
        ASSERT_EQ(landedRocks.size(), pile + 1);
        EXPECT_EQ(landedRocks.back(), (Rock{c.rockX, c.restY, 0}));
    }
}

// The pile's top at 64 would put the next rock at 48, the door's height, reached after (48 + 16) /
// 2 = 32 calls. It explodes there and doesn't join the pile, and a new rock starts in the same
// call.
TEST(RockFall, FullColumnMakesTheNextRockExplodeInTheDoorRow) {
    for (int32_t heroY : {floorY, doorY}) {
        SCOPED_TRACE(testing::Message() << "hero at y " << heroY);
        setUpField();
        hero.y = heroY;
        score = 5;
        pileUp(64, 64); // ten rocks, 208 up to 64
        ASSERT_EQ(landedRocks.size(), 10u);
        fallingRocks = {{64, rockStartY, 1}};
        RockEvent event;
        EXPECT_EQ(stepsUntilEvent(event), 32);
        EXPECT_EQ(event, RockEvent::Exploded);
        EXPECT_EQ(explosions, (std::vector<Explosion>{{64, doorY, 0}}));
        EXPECT_EQ(landedRocks.size(), 10u);
        ASSERT_EQ(fallingRocks.size(), 1u);
        EXPECT_EQ(fallingRocks[0].y, rockStartY);
        // An explosion scores by the same height rule as a landing: one point up with the hero
        // below the door, one down with him level with it.
        EXPECT_EQ(score, heroY > doorY ? 6 : 4);
    }
}

TEST(Landing, ScoresByTheHeroHeightAgainstTheDoor) {
    struct Case {
        int32_t heroY, before, after;
    };
    const Case cases[] = {
        {50, 5, 6},              // 2 px below the door's height
        {208, 0, 1}, {48, 5, 4}, // level with the door counts as up there
        {48, 0, 0},              // never below 0
        {20, 1, 0},  {20, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "hero y " << c.heroY << " score " << c.before);
        setUpField();
        hero.y = c.heroY;
        score = c.before;
        scoreLanding();
        EXPECT_EQ(score, c.after);
    }
}

TEST(Explosions, FinishedOnesLeaveOnePerCallOldestFirst) {
    const int32_t done = explosionPictures; // every picture shown
    setUpField();
    fallingRocks = {{0, rockStartY, 1}};
    // The order matters: the first finished entry in the list goes, the running one at 32 is
    // passed over, and a picture number beyond the last counts as finished too.
    explosions = {{0, doorY, done}, {32, doorY, 3}, {64, doorY, done + 1}, {96, doorY, done}};
    stepRocks();
    EXPECT_EQ(explosions,
              (std::vector<Explosion>{{32, doorY, 3}, {64, doorY, done + 1}, {96, doorY, done}}));
    stepRocks();
    EXPECT_EQ(explosions, (std::vector<Explosion>{{32, doorY, 3}, {96, doorY, done}}));
    stepRocks();
    EXPECT_EQ(explosions, (std::vector<Explosion>{{32, doorY, 3}}));
    stepRocks(); // a running explosion stays
    EXPECT_EQ(explosions, (std::vector<Explosion>{{32, doorY, 3}}));

    // Ageing also runs with no rock in flight.
    fallingRocks.clear();
    explosions = {{0, doorY, done}};
    EXPECT_EQ(stepRocks(), RockEvent::None);
    EXPECT_TRUE(explosions.empty());
}

TEST(Explosions, NoneLeavesOnACallWithALanding) {
    const int32_t done = explosionPictures; // every picture shown
    for (bool explodes : {false, true}) {
        SCOPED_TRACE(explodes ? "explosion" : "landing");
        setUpField();
        if (explodes) pileUp(0, 64);
        // One 2 px step short of the event: 46 leads to the explosion at 48 above the full column,
        // 206 to the landing at 208.
        fallingRocks = {{0, explodes ? 46 : 206, 1}};
        explosions = {{96, doorY, done}};
        EXPECT_NE(stepRocks(), RockEvent::None);
        EXPECT_EQ(explosions.front(), (Explosion{96, doorY, done}));
        // The new explosion joins at the back, so the finished one is still at the front.
        EXPECT_EQ(explosions.size(), explodes ? 2u : 1u);
        size_t before = explosions.size();
        fallingRocks[0].y = rockStartY;
        EXPECT_EQ(stepRocks(), RockEvent::None);
        EXPECT_EQ(explosions.size(), before - 1);
        // Together with the size one smaller, this shows that the finished explosion left and not
        // the new one.
        EXPECT_EQ(std::count(explosions.begin(), explosions.end(), Explosion{96, doorY, done}), 0);
    }
}
