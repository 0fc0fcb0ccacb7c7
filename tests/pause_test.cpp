// The pause screen: the frozen field under three lines of text, left by a fresh START
// or by SELECT.
#include "core/state.h"
#include "media/sounds.h"
#include "plainpictures.h"
#include "platform/controls.h"
#include "play/play.h"
#include "screens/screens.h"
#include "shell/shell.h"
#include "support.h"

#include <cstdlib>
#include <utility>
#include <vector>

namespace {

const Rgb red = {255, 0, 0};
const Rgb black = {0, 0, 0};

// A level in progress, paused with the START that paused it not yet seen up.
void pauseALevel() {
    // A button left down by one case would still be held in the next, so all are let go and the
    // events drained before the level is set up.
    for (int button = 0; button < buttonCount; button++) pushButton(button, false);
    drainEvents();
    seedRandom(5);
    startLevel();
    fallingRocks[0].y = 60;
    screenState = Pause;
    pauseStartArmed = 0;
}

// Where a text of the pause screen lies, and its colour.
struct PauseText {
    const char *text;
    int x, y;
    Rgb colour;
};

// Built on call, not kept as a constant, because shownColour needs the running screen's pixel
// format. The channel value 50 may come back rounded from 16 bits, while red's 255 and 0 survive
// unchanged.
std::vector<PauseText> pauseTexts() {
    const Rgb lightRed = shownColour(255, 50, 50);
    return {{"PAUSE", 145, 110, red},
            {"START - resume game", 100, 140, lightRed},
            {"SELECT - return to menu", 100, 155, lightRed}};
}

// Asks only that each colour occurs in its text's 150 by 15 box, not that the letters are right.
// The two light red boxes, rows 140 to 154 and 155 to 169, share no row, so one pixel cannot
// answer for both.
bool pauseShown() {
    for (const PauseText &t : pauseTexts())
        if (!regionHas(t.x, t.y, 150, 15, t.colour)) return false;
    return true;
}

} // namespace

TEST_F(PlainPicturesTest, PauseResumesOnAFreshStartAndLeavesForTheMenuOnSelect) {
    using Presses = std::vector<std::pair<int, bool>>;
    struct Step {
        Presses presses;
        ScreenState after;
    };
    struct Case {
        const char *what;
        std::vector<Step> steps;
    };
    // START is button 8, SELECT 9. START acts only after a frame has found it up: in the first
    // case step 3 does that and step 4 resumes, in the last the empty first step does it. Down and
    // up within one step leave START up by the time it is looked at, so the pause goes on.
    const Case cases[] = {
        {"START held from the pausing press, released, pressed again",
         {{{{8, true}}, Pause}, {{}, Pause}, {{{8, false}}, Pause}, {{{8, true}}, Play}}},
        {"START released and pressed within one frame is not held",
         {{{}, Pause}, {{{8, true}, {8, false}}, Pause}}},
        {"SELECT at once, with the pausing START still held",
         {{{{8, true}}, Pause}, {{{9, true}}, Menu}}},
        {"SELECT on the first frame", {{{{9, true}}, Menu}}},
        {"SELECT wins over a fresh START", {{{}, Pause}, {{{8, true}, {9, true}}, Menu}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        pauseALevel();
        int stepNumber = 0;
        for (const Step &step : c.steps) {
            SCOPED_TRACE(testing::Message() << "step " << ++stepNumber);
            // Each step must begin in the pause: after a wrong exit runFrame would run another
            // screen and the remaining steps would prove nothing.
            ASSERT_EQ(screenState, Pause);
            for (auto [button, down] : step.presses) pushButton(button, down);
            runFrame();
            EXPECT_EQ(screenState, step.after);
            EXPECT_TRUE(pauseShown()); // the acting frame is still a pause frame
        }
        // The second case ends still paused, where START may stay armed, so only an exit is held
        // to this.
        if (screenState != Pause) {
            EXPECT_EQ(pauseStartArmed, 0) << "leaving disarms START";
        }
    }
}

TEST_F(PlainPicturesTest, NothingOfTheGameMovesWhilePaused) {
    pauseALevel();
    explosions = {{64, 48, 2}, {128, 48, 6}};
    const Hero heroBefore = hero;
    const std::vector<Rock> rocksBefore = fallingRocks;
    for (int button : {0, 2, 4, 6, 12, 13, 14, 15, 16, 17}) pushButton(button, true);
    // The counter that starts at 2 climbs by one each frame and stops at 6, where the other one
    // already stands.
    const int32_t explosionFrames[][2] = {{3, 6}, {4, 6}, {5, 6}, {6, 6}, {6, 6}};
    for (const auto &frames : explosionFrames) {
        runFrame();
        EXPECT_EQ(screenState, Pause);
        EXPECT_EQ(volume, 120);
        EXPECT_EQ(hero.x, heroBefore.x);
        EXPECT_EQ(hero.y, heroBefore.y);
        EXPECT_EQ(hero.jumpTicks, heroBefore.jumpTicks);
        EXPECT_EQ(hero.frame, heroBefore.frame);
        ASSERT_EQ(fallingRocks.size(), 1u);
        EXPECT_EQ(fallingRocks[0].y, rocksBefore[0].y);
        EXPECT_TRUE(landedRocks.empty());
        // Running explosions play out behind the texts; a finished one stays put.
        ASSERT_EQ(explosions.size(), 2u);
        EXPECT_EQ(explosions[0].frame, frames[0]);
        EXPECT_EQ(explosions[1].frame, frames[1]);
    }
}

TEST_F(PlainPicturesTest, PauseTextsStandOverTheFieldWithBlackShadows) {
    pauseALevel();
    runFrame();
    EXPECT_TRUE(regionHas(0, 224, 320, 16, rockColour)) << "the field's floor";
    EXPECT_TRUE(regionHas(0, 20, 320, 200, backgroundColour)) << "the field's background";
    for (const PauseText &t : pauseTexts()) {
        SCOPED_TRACE(t.text);
        const Box box = boxOf(t.colour, t.x - 5, t.y - 2, 170, 18);
        ASSERT_GT(box.w, 0);
        EXPECT_GE(box.x, t.x);
        EXPECT_LE(box.x, t.x + 2);
        // Right of and below every lit pixel that the text does not cover itself, its
        // shadow shows black.
        int shadowPixels = 0;
        for (int y = box.y; y < box.y + box.h; y++)
            for (int x = box.x; x < box.x + box.w; x++) {
                if (pixelAt(x, y) != t.colour || pixelAt(x + 1, y + 1) == t.colour) continue;
                EXPECT_EQ(pixelAt(x + 1, y + 1), black) << "at " << x + 1 << ", " << y + 1;
                shadowPixels++;
            }
        // Without a count the loop above could pass having compared nothing.
        EXPECT_GT(shadowPixels, 0);
        // And black shows nowhere else around the text.
        for (int y = box.y - 2; y < box.y + box.h + 3; y++)
            for (int x = box.x - 2; x < box.x + box.w + 3; x++) {
                // Black at (101, 142) needs text colour at (100, 141). The scan goes 3 px past the
                // box on the right and below because the shadow itself ends 1 px beyond it.
                if (pixelAt(x, y) != black) continue;
                EXPECT_EQ(pixelAt(x - 1, y - 1), t.colour) << "stray black at " << x << ", " << y;
            }
    }
}
