// The frame's update linked with no SDL at all: the rules of every screen over a platform
// of the test's own, with scripted controls and counted sounds.
#include "core/frame.h"
#include "core/state.h"
#include "platform/controls.h"
#include "play/field.h"
#include "play/play.h"
#include "play/sound.h"
#include "screens/screens.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <gtest/gtest.h>
#include <vector>

// ---- The platform: the buttons the test holds and presses, the effects played --------------

namespace {

std::deque<int> presses;           // button presses not yet taken, oldest first
bool held[buttonCount];            // buttons held
std::vector<Effect> played;        // effects played, in order
std::vector<int32_t> mixerVolumes; // volumes sent to the mixer, in order

} // namespace

int nextButtonDown() {
    if (presses.empty()) return -1;
    int button = presses.front();
    presses.pop_front();
    return button;
}

void drainEvents() {
    presses.clear();
}

bool buttonHeld(int button) {
    return button >= 0 && button < buttonCount && held[button];
}

void playEffect(Effect effect) {
    played.push_back(effect);
}

void setMixerVolume(int32_t newVolume) {
    mixerVolumes.push_back(newVolume);
}

// ---- The tests ------------------------------------------------------------------------------

namespace {

void press(int button) {
    presses.push_back(button);
}

void frames(int count) {
    for (int i = 0; i < count; i++) updateFrame();
}

// From the title through the menu's PLAY into the first frame of play.
void startPlaying() {
    startFresh(1);
    press(ButtonActionFirst);
    EXPECT_EQ(updateFrame(), Intro);
    press(ButtonActionFirst);
    EXPECT_EQ(updateFrame(), Menu);
    ASSERT_EQ(screenState, Play);
}

TEST(RulesWithoutSdl, ScreensFollowTheButtons) {
    startPlaying();
    EXPECT_EQ(level, 1);
    EXPECT_EQ(lives, 3);
    EXPECT_EQ(fallingRocks.size(), 1u);

    held[ButtonStart] = true;
    EXPECT_EQ(updateFrame(), Play); // START seen down first, not yet armed: no pause
    EXPECT_EQ(screenState, Play);
    held[ButtonStart] = false;
    frames(1);
    held[ButtonStart] = true;
    EXPECT_EQ(updateFrame(), Play);
    EXPECT_EQ(screenState, Pause);
    held[ButtonStart] = false;
    held[ButtonSelect] = true;
    EXPECT_EQ(updateFrame(), Pause);
    EXPECT_EQ(screenState, Menu);
    held[ButtonSelect] = false;
}

TEST(RulesWithoutSdl, PlayMovesTheHeroAndSoundsGoToThePlatform) {
    startPlaying();
    played.clear();
    mixerVolumes.clear();
    const int32_t startX = hero.x;
    held[ButtonRight] = true;
    frames(8);
    held[ButtonRight] = false;
    EXPECT_EQ(hero.x, startX + 8 * heroStep);
    EXPECT_NE(std::find(played.begin(), played.end(), Effect::Tic), played.end());

    held[ButtonVolumeDown] = true;
    frames(2);
    held[ButtonVolumeDown] = false;
    EXPECT_EQ(mixerVolumes, (std::vector<int32_t>{115, 110}));
    EXPECT_EQ(volume, 110);

    // The first rock lands within the height of the screen's fall.
    played.clear();
    frames(240 / fallStep);
    EXPECT_NE(std::find(played.begin(), played.end(), Effect::Hit), played.end());
    EXPECT_FALSE(landedRocks.empty());
}

// The rules note where each game starts, with the state the frame that started it left, and
// where it ends, with its score and level; a game left by SELECT has no end.
TEST(RulesWithoutSdl, NoteEachGamesStartAndEnd) {
    startPlaying(); // PLAY in frame 2
    EXPECT_EQ(frameNumber, 2);
    EXPECT_EQ(gamesStarted, 1);
    EXPECT_EQ(lastGameStart.frame, 2);
    EXPECT_EQ(lastGameStart.checksum, currentChecksum());
    EXPECT_EQ(lastGameEnd.frame, 0);

    // The last life goes in frame 3 under a rock that reaches the hero as it falls.
    lives = 1;
    score = 7;
    level = 4;
    fallingRocks = {{hero.x, hero.y - fallStep, 1}};
    EXPECT_EQ(updateFrame(), Play);
    ASSERT_EQ(screenState, Menu);
    EXPECT_EQ(gamesEnded, 1);
    EXPECT_EQ(lastGameEnd.frame, 3);
    EXPECT_EQ(lastGameEnd.score, 7);
    EXPECT_EQ(lastGameEnd.level, 4);

    // The next game, in frame 4, is left on the pause screen in frame 7: a start and no end.
    press(ButtonActionFirst);
    frames(1);
    ASSERT_EQ(screenState, Play);
    const uint64_t started = currentChecksum();
    frames(1); // START must be seen up first
    held[ButtonStart] = true;
    frames(1);
    held[ButtonStart] = false;
    held[ButtonSelect] = true;
    frames(1);
    held[ButtonSelect] = false;
    ASSERT_EQ(screenState, Menu);
    EXPECT_EQ(gamesStarted, 2);
    EXPECT_EQ(lastGameStart.frame, 4);
    EXPECT_EQ(lastGameStart.checksum, started);
    EXPECT_EQ(gamesEnded, 1);
    EXPECT_EQ(lastGameEnd.frame, 3);
}

} // namespace
