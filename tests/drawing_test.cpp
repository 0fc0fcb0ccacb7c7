// Drawing only draws: the picture of every screen leaves the game's state as it found it,
// so that the frame's update alone decides how a game goes.
#include "core/state.h"
#include "media/sounds.h"
#include "play/play.h"
#include "screens/screens.h"
#include "shell/shell.h"
#include "support.h"

#include <vector>

namespace {

// Everything the rules keep, summed up as a recording's closing line sums it, with the
// handlers' own flags beside it.
struct Snapshot {
    uint64_t checksum;
    std::vector<int32_t> numbers;
    std::vector<int32_t> table;
    bool operator==(const Snapshot &) const = default;
};

Snapshot snapshot() {
    return {currentChecksum(),
            {screenState, quitRequested, level, lives, score, highlightedScore, rockKind, rockSize,
             volume, menuStarted, menuChoice, pauseStartArmed, playStartArmed, facingRight,
             int32_t(shownExplosions.size()), nextRandomDraw()},
            highScores};
}

TEST_F(GameTest, DrawingAnyScreenChangesNothingOfTheGame) {
    seedRandom(7);
    startLevel();
    landedRocks = {{0, 208, 0}, {32, 208, 0}};
    explosions = {{64, 48, 0}, {96, 48, 5}, {128, 48, 6}};
    ageExplosions();
    menuRocks = {{16, 250, 1}, {48, 20, 1}};
    menuBigRockX = 32;
    menuBigRockY = 241;
    highlightedScore = 2;
    for (ScreenState shown : {Intro, Menu, Play, Pause}) {
        SCOPED_TRACE(shown);
        screenState = shown;
        const Snapshot before = snapshot();
        drawScreen(shown);
        drawScreen(shown);
        EXPECT_EQ(snapshot(), before);
    }
}

} // namespace
