// Whole frames of play through the event queue: the order of a frame's steps, input,
// sounds and the screen changes it makes.
#include "core/state.h"
#include "media/sounds.h"
#include "platform/controls.h"
#include "play/field.h"
#include "play/play.h"
#include "play_support.h"
#include "shell/shell.h"

#include <vector>

namespace {

// Stacks landed rocks from the floor row up to and including top: pileUp(64, 64) adds y 208, 192,
// down to 64, ten rocks, and the next one would rest at 48.
void pileUp(int32_t x, int32_t top) {
    for (int32_t y = 208; y >= top; y -= 16) landedRocks.push_back({x, y, 0});
}

} // namespace

TEST_F(PlayTest, RockRestsWithAHitAndExplodesInTheDoorRowWithABang) {
    startGame(5);
    exitDoor.x = 288;
    hero = {160, 208, 0, 0};
    fallingRocks = {{0, rockStartY, 1}};
    // The rock falls 2 px a frame from -16, so 111 frames bring it to 206 and the next one sets it
    // down at 208. Sounds are halted in between, so only that frame's hit is counted.
    for (int frame = 1; frame <= 111; frame++) runFrame();
    EXPECT_TRUE(landedRocks.empty());
    haltSounds();
    runFrame();
    ASSERT_EQ(landedRocks.size(), 1u);
    EXPECT_EQ(landedRocks[0].y, 208);
    ASSERT_EQ(fallingRocks.size(), 1u);
    EXPECT_EQ(fallingRocks[0].y, rockStartY);
    EXPECT_EQ(playingCount(hitSound), 1);
    EXPECT_EQ(playingCount(explosionSound), 0);
    EXPECT_EQ(score, 1);

    // A full column: the next rock breaks apart at 48 and is drawn at once, picture 0.
    rockKind = Big;
    // startLevel picks the kind at random; the colour check below needs Big, and the size has to
    // go with it.
    rockSize = 32;
    landedRocks.clear();
    pileUp(64, 64);
    fallingRocks = {{64, 46, 1}};
    haltSounds();
    runFrame();
    ASSERT_EQ(explosions.size(), 1u);
    // Already 1, because drawing picture 0 moved the counter on within the same frame.
    EXPECT_EQ(explosions[0].frame, 1);
    // Still the ten of the pile: a rock that breaks apart does not join the landed ones, though it
    // scores like one.
    EXPECT_EQ(landedRocks.size(), 10u);
    EXPECT_EQ(playingCount(explosionSound), 1);
    EXPECT_EQ(playingCount(hitSound), 0);
    EXPECT_EQ(pixelAt(80, 56), shown(sheetColour(Big, 0)));
    EXPECT_EQ(score, 2);
}

TEST_F(PlayTest, FallingRockHitsOnlyOnceItHasMovedIntoTheHero) {
    struct Case {
        int32_t jumpTicks, yAfter, ticksAfter;
    };
    // The hero is respawned at the door's height and moves on from there the same frame:
    // falling 2 px, or rising on with what is left of its jump.
    const Case cases[] = {{0, 50, 0}, {5, 46, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "jumpTicks " << c.jumpTicks);
        startGame(9);
        exitDoor.x = 144;
        hero = {100, 150, 0, 9};
        // 132 + 2 + 16 = 150, which only touches the hero's top and costs no life. One frame later
        // the bottom is at 152 and overlaps.
        fallingRocks = {{96, 132, 1}}; // its bottom reaches the hero's top this frame
        landedRocks = {{96, 166, 0}};  // holds the hero in place
        runFrame();
        EXPECT_EQ(lives, 3);
        EXPECT_EQ(hero.y, 150);

        haltSounds();
        hero.jumpTicks = c.jumpTicks;
        runFrame();
        EXPECT_EQ(lives, 2);
        EXPECT_EQ(hero.y, c.yAfter);
        EXPECT_EQ(hero.jumpTicks, c.ticksAfter);
        EXPECT_EQ(hero.x % 16, 0);
        // With the door at 144, the columns 128, 144 and 160 are ruled out, so the hero never
        // comes back at the door or right beside it.
        EXPECT_TRUE(hero.x < 128 || hero.x > 160) << hero.x;
        EXPECT_EQ(playingCount(shoutSound), 1);
        EXPECT_EQ(screenState, Play);
    }
}

TEST_F(PlayTest, LosingTheLastLifeRanksTheScoreOnceAndShowsTheMenuNext) {
    startGame(2);
    exitDoor.x = 0;
    lives = 1;
    score = 700;
    hero = {160, 208, 0, 0};
    // Moves to 194 this frame, so its bottom at 210 is past the hero's top at 208 and takes the
    // last life.
    fallingRocks = {{160, 192, 1}};
    haltSounds();
    runFrame();
    EXPECT_EQ(lives, 0);
    EXPECT_EQ(screenState, Menu);
    EXPECT_EQ(highScores, (std::vector<int32_t>{1000, 800, 700, 600, 400}));
    // Counted from 0: the 700 stands third in the table.
    EXPECT_EQ(highlightedScore, 2);
    EXPECT_EQ(hero.y, 50); // respawned and moved on this frame too
    EXPECT_EQ(playingCount(shoutSound), 1);
    EXPECT_TRUE(statusLineIs("LEVEL: 1", "LIVES: 0", "SCORE: 700"));

    // The menu runs this frame. An unmoved rock shows that play did not, and the unchanged table
    // that the score was not entered twice.
    int32_t rockY = fallingRocks[0].y;
    runFrame();
    EXPECT_EQ(fallingRocks[0].y, rockY) << "play ran again after the game ended";
    EXPECT_EQ(highScores, (std::vector<int32_t>{1000, 800, 700, 600, 400}));
}

TEST_F(PlayTest, WalkingIntoTheScreensEdgeChangesNothing) {
    struct Case {
        int button;
        int32_t x, frame, facing;
    };
    // 304 is the last x at which the 16 px hero fits on the 320 px screen. Neither picture is the
    // standing one, so a wrongly reset frame would show.
    const Case cases[] = {{ButtonLeft, 0, 12, 0}, {ButtonRight, 304, 3, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button == ButtonLeft ? "left" : "right");
        startGame(4);
        hero = {c.x, 208, 0, c.frame};
        facingRight = c.facing;
        pushButton(c.button, true);
        haltSounds();
        runFrame();
        // Let go before the checks, so that the next case does not start with this button held.
        pushButton(c.button, false);
        EXPECT_EQ(hero.x, c.x);
        EXPECT_EQ(hero.frame, c.frame); // no step, and no standing picture while held
        EXPECT_EQ(facingRight, c.facing);
        EXPECT_EQ(playingCount(ticSound) + playingCount(tacSound), 0);
    }
}

TEST_F(PlayTest, BothDirectionsHeldStepLeftThenRight) {
    struct Case {
        int32_t fromX, toX, tics;
    };
    // From 100 the hero goes to 98 and back to 100, with a tic for each step. At 0 the left step
    // is refused, leaving 2 px to the right and one tic.
    const Case cases[] = {{100, 100, 2}, {0, 2, 1}}; // at the left edge only the right step
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "from x " << c.fromX);
        startGame(4);
        hero = {c.fromX, 208, 0, 0};
        facingRight = 0;
        pushButton(ButtonLeft, true);
        pushButton(ButtonRight, true);
        haltSounds();
        runFrame();
        pushButton(ButtonLeft, false);
        pushButton(ButtonRight, false);
        EXPECT_EQ(hero.x, c.toX);
        EXPECT_EQ(hero.frame, 1);
        EXPECT_EQ(facingRight, 1);
        EXPECT_EQ(playingCount(ticSound), c.tics);
    }
}

TEST_F(PlayTest, WalkingStepsWithTicAndTacAndStandsWhenReleased) {
    startGame(4);
    hero = {100, 208, 0, 9};
    pushButton(ButtonRight, true);
    // A step sounds on every fourth frame, 1, 5 and 9, tic and tac taking turns.
    const char *expected[] = {"tic", "", "", "", "tac", "", "", "", "tic"};
    for (int frame = 0; frame < 9; frame++) {
        haltSounds();
        runFrame();
        std::string heard = playingCount(ticSound) ? "tic" : playingCount(tacSound) ? "tac" : "";
        EXPECT_EQ(heard, expected[frame]) << "frame " << frame + 1;
        EXPECT_EQ(hero.x, 102 + 2 * frame);
    }
    pushButton(ButtonRight, false);
    runFrame();
    EXPECT_EQ(hero.frame, 0);
    EXPECT_EQ(hero.x, 118);
}

TEST_F(PlayTest, HeldJumpJumpsAgainOnEveryLanding) {
    startGame(4);
    exitDoor.x = 0;
    hero = {200, 208, 0, 0};
    fallingRocks = {{0, -200, 1}}; // far above, out of the way
    pushButton(14, true);
    std::vector<int> jumps;
    for (int frame = 1; frame <= 19; frame++) {
        haltSounds();
        runFrame();
        if (playingCount(jumpSound)) jumps.push_back(frame);
        if (frame == 9) {
            EXPECT_EQ(hero.y, 190);
        }
    }
    // The jump rises 2 px on each of 9 frames, from 208 to 190, and falls back in 9 more. The hero
    // lands on frame 18, and the button still held starts the next jump on frame 19.
    EXPECT_EQ(jumps, (std::vector<int>{1, 19}));
}

TEST_F(PlayTest, JumpsOffALandedRockButNotOffOneThatMovedThisFrame) {
    struct Case {
        const char *name;
        bool landed;
        int32_t yAfter, ticksAfter, jumps;
    };
    // Rocks move before the jump is decided. The falling rock goes from 100 to 102, so the hero at
    // 84, whose feet are at 100, has nothing under him and drops to 86. The landed rock's top at
    // 192 still meets the feet of a hero at 176.
    const Case cases[] = {
        {"landed rock", true, 174, 8, 1},
        {"falling rock: carried down", false, 86, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startGame(4);
        exitDoor.x = 0;
        hero = {100, 84, 0, 0};
        if (c.landed) {
            hero.y = 176;
            landedRocks = {{96, 192, 0}};
            fallingRocks = {{256, -100, 1}};
        } else {
            fallingRocks = {{96, 100, 1}};
        }
        pushButton(12, true);
        haltSounds();
        runFrame();
        pushButton(12, false);
        EXPECT_EQ(hero.y, c.yAfter);
        EXPECT_EQ(hero.jumpTicks, c.ticksAfter);
        EXPECT_EQ(playingCount(jumpSound), c.jumps);
    }
}

TEST_F(PlayTest, ReachingTheDoorStartsTheNextLevelAndTheJumpGoesOn) {
    struct Case {
        int32_t fromY, level;
    };
    // Rising 2 px: to the door's own height counts, to 2 px below it does not.
    const Case cases[] = {{50, 2}, {52, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "from y " << c.fromY);
        startGame(8);
        // 15 px right of the door's left edge leaves one column of overlap with the 16 px door,
        // the least that can count as reaching it.
        hero = {exitDoor.x + 15, c.fromY, 3, 0};
        score = 4;
        lives = 2;
        landedRocks = {{0, 208, 0}};
        explosions = {{32, doorY, explosionPictures}, {64, doorY, 2}};
        fallingRocks = {{0, -100, 1}};
        runFrame();
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(score, 4);
        EXPECT_EQ(lives, 2);
        EXPECT_EQ(hero.jumpTicks, 2);
        if (c.level == 1) {
            EXPECT_EQ(hero.y, c.fromY - 2);
            continue;
        }
        EXPECT_EQ(hero.x, heroStartX);
        EXPECT_EQ(hero.y, heroStartY);
        EXPECT_TRUE(landedRocks.empty());
        EXPECT_TRUE(explosions.empty());
        ASSERT_EQ(fallingRocks.size(), 1u);
        // The new level's rock has not moved yet: the level changes after the frame's rocks have
        // fallen.
        EXPECT_EQ(fallingRocks[0].y, rockStartY);
        runFrame();
        // The jump ticks carried over from the old level lift the hero off his new starting place.
        EXPECT_EQ(hero.y, heroStartY - fallStep);
        EXPECT_EQ(hero.jumpTicks, 1);
    }
}

TEST_F(PlayTest, StartPausesOncePerPressAndFreezesTheField) {
    startGame(6);
    hero = {40, 208, 0, 0};
    explosions = {{128, 100, 2}};
    pushButton(ButtonStart, true); // held from before: not armed yet
    runFrame();
    EXPECT_EQ(screenState, Play);
    EXPECT_EQ(fallingRocks[0].y, -14);

    pushButton(ButtonStart, false);
    runFrame();
    pushButton(ButtonStart, true);
    runFrame();
    EXPECT_EQ(screenState, Pause);
    EXPECT_EQ(playStartArmed, 0);
    // Two of the three frames moved the rock, from -16 to -14 to -12. The pausing frame still
    // draws the field but moves neither rock nor hero.
    EXPECT_EQ(fallingRocks[0].y, -12);
    EXPECT_EQ(hero.y, 208);
    EXPECT_EQ(explosions[0].frame, 5); // aged by the three frames drawn
    EXPECT_EQ(pixelAt(45, 212), shown(heroColour));

    // Back in play with START still held: no second pause until it is pressed anew.
    screenState = Play;
    runFrame();
    EXPECT_EQ(screenState, Play);
    EXPECT_EQ(fallingRocks[0].y, -10);
}

TEST_F(PlayTest, HeldVolumeButtonsStepEveryFrame) {
    startGame(6);
    volume = 100;
    pushButton(ButtonVolumeUp, true);
    runFrame();
    EXPECT_EQ(volume, 105);
    runFrame();
    EXPECT_EQ(volume, 110);
    pushButton(ButtonVolumeDown, true); // up then down
    runFrame();
    // Both held cancel out, 110 + 5 - 5. With up released, down alone gives 105.
    EXPECT_EQ(volume, 110);
    pushButton(ButtonVolumeUp, false);
    runFrame();
    EXPECT_EQ(volume, 105);
}
