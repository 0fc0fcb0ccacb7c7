// The main menu: decorative rocks, the choice between PLAY and EXIT, and starting a game.
#include "core/frame.h"
#include "core/state.h"
#include "plainpictures.h"
#include "play/field.h"
#include "play/play.h"
#include "screens/screens.h"
#include "shell/shell.h"
#include "support.h"

#include <cstdlib>
#include <vector>

namespace {

const Rgb white = {255, 255, 255};
const Rgb yellow = {255, 255, 0};
const Rgb red = {255, 0, 0};

// The column the menu's next draw gives.
int drawnColumn() {
    return (randomDraw() % columnCount) * columnWidth;
}

void menuFrame() {
    screenState = Menu;
    runFrame();
}

// Expects rocks exactly at these places over the background: rock colour inside each
// (where no text covers it), background everywhere else but text.
void expectRocksAt(const std::vector<Rock> &rocks) {
    int wrong = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) {
            Rgb p = pixelAt(x, y);
            if (p == white || p == yellow || p == red) continue;
            bool inRock = false;
            for (const Rock &r : rocks)
                inRock = inRock || (x >= r.x && x < r.x + 32 && y >= r.y && y < r.y + 16);
            if (p != (inRock ? rockColour : backgroundColour) && wrong++ == 0)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") should show "
                              << (inRock ? "a rock" : "the background");
        }
}

// The decorative rocks as the menu's state has them, the first one first.
std::vector<Rock> menuRocksNow() {
    std::vector<Rock> rocks = {{menuBigRockX, menuBigRockY, 1}};
    rocks.insert(rocks.end(), menuRocks.begin(), menuRocks.end());
    return rocks;
}

// The whole menu is on screen: background and rocks, the table, both entries, the
// chosen one in red.
void expectMenuDrawn() {
    expectRocksAt(menuRocksNow());
    EXPECT_TRUE(regionHas(160, 50, 100, 75, white)) << "high-score table";
    EXPECT_TRUE(regionHas(60, 130, 40, 16, white)) << "PLAY";
    EXPECT_TRUE(regionHas(60, 150, 40, 16, white)) << "EXIT";
    EXPECT_TRUE(regionHas(59, menuChoice == 0 ? 129 : 149, 40, 16, red)) << "chosen entry";
}

} // namespace

TEST_F(PlainPicturesTest, MenuRocksComeOnePerFrameUpToThreeFromTheirRandomDraws) {
    // The same draws the menu must make, in its order: the first rock y then x, each
    // added rock x then y.
    seedRandom(11);
    std::vector<Rock> expected;
    int32_t firstY = randomDraw() % menuRockSpread;
    expected.push_back({drawnColumn(), firstY, 1});
    std::vector<Rock> added;
    for (int i = 0; i < 3; i++) {
        int32_t x = drawnColumn();
        added.push_back({x, randomDraw() % menuRockSpread, 1});
    }
    const int nextDraw = randomDraw();

    seedRandom(11);
    for (int frame = 1; frame <= 10; frame++) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        if (frame <= 3) expected.push_back(added[frame - 1]);
        for (Rock &rock : expected) rock.y += 1; // no rock starts low enough to wrap here
        menuFrame();
        EXPECT_EQ(menuBigRockX, expected[0].x);
        EXPECT_EQ(menuBigRockY, expected[0].y);
        ASSERT_EQ(menuRocks.size(), expected.size() - 1);
        for (size_t i = 0; i < menuRocks.size(); i++) {
            EXPECT_EQ(menuRocks[i].x, expected[i + 1].x) << "rock " << i;
            EXPECT_EQ(menuRocks[i].y, expected[i + 1].y) << "rock " << i;
        }
        expectRocksAt(expected);
    }
    EXPECT_EQ(randomDraw(), nextDraw) << "the menu drew more random numbers than its rocks need";
}

TEST_F(PlainPicturesTest, MenuRocksPastTheBottomComeBackAboveTheTopInANewColumn) {
    menuFrame();
    menuBigRockX = 0;
    menuBigRockY = 240;
    menuRocks = {{16, 239, 1}, {32, 240, 1}, {48, 100, 1}};

    // Rocks wrap in drawing order: the first rock, then the list's in list order.
    seedRandom(3);
    const int32_t firstColumn = drawnColumn();  // the first rock, this frame
    const int32_t thirdColumn = drawnColumn();  // the list's second rock, this frame
    const int32_t secondColumn = drawnColumn(); // the list's first rock, next frame
    ASSERT_NE(firstColumn, thirdColumn) << "pick a seed whose columns tell the order apart";

    seedRandom(3);
    menuFrame();
    std::vector<Rock> expected = {
        {firstColumn, rockStartY, 1}, {16, 240, 1}, {thirdColumn, rockStartY, 1}, {48, 101, 1}};
    EXPECT_EQ(menuRocksNow().size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        SCOPED_TRACE(testing::Message() << "rock " << i);
        EXPECT_EQ(menuRocksNow()[i].x, expected[i].x);
        EXPECT_EQ(menuRocksNow()[i].y, expected[i].y);
    }
    expectRocksAt(expected);

    // A frame later the wrapped rocks show their bottom row at the top of the screen.
    menuFrame();
    expected = {{firstColumn, rockStartY + 1, 1},
                {secondColumn, rockStartY, 1},
                {thirdColumn, rockStartY + 1, 1},
                {48, 102, 1}};
    EXPECT_EQ(menuRocksNow()[1].x, secondColumn);
    EXPECT_EQ(menuRocksNow()[1].y, rockStartY);
    EXPECT_TRUE(regionHas(firstColumn, 0, 32, 1, rockColour));
    expectRocksAt(expected);
}

TEST_F(PlainPicturesTest, MenuActsOnEveryPressOfAFrameInTurn) {
    struct Case {
        const char *what;
        std::vector<int> presses;
        int32_t choice;
        ScreenState after;
        int32_t quit;
    };
    const Case cases[] = {
        {"nothing", {}, 0, Menu, 0},
        {"up", {0}, 1, Menu, 0},
        {"down", {4}, 1, Menu, 0},
        {"up twice", {0, 0}, 0, Menu, 0},
        {"up then down", {0, 4}, 0, Menu, 0},
        {"buttons without a role", {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18}, 0, Menu, 0},
        {"action on PLAY", {12}, 0, Play, 0},
        {"any action button", {15}, 0, Play, 0},
        {"PLAY then a toggle", {13, 4}, 1, Play, 0},
        {"toggle, then action on EXIT", {0, 14}, 1, Menu, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        menuChoice = 0;
        quitRequested = 0;
        lives = 1; // as a lost game leaves them
        level = 5;
        score = 42;
        for (int button : c.presses) pushButton(button, true);
        menuFrame();
        EXPECT_EQ(menuChoice, c.choice);
        EXPECT_EQ(screenState, c.after);
        EXPECT_EQ(quitRequested, c.quit);
        if (c.after == Play) {
            EXPECT_EQ(level, 1);
            EXPECT_EQ(lives, 3);
            EXPECT_EQ(score, 0);
            EXPECT_EQ(fallingRocks.size(), 1u);
            EXPECT_EQ(fallingRocks[0].y, rockStartY);
        } else {
            EXPECT_EQ(level, 5);
            EXPECT_EQ(lives, 1);
            EXPECT_EQ(score, 42);
        }
        expectMenuDrawn(); // the frame of a choice still shows the whole menu
    }
}

TEST_F(PlainPicturesTest, PlayTwiceInOneFrameStartsFromTheSecondSetUp) {
    // What two set-ups make after the menu's first two draws.
    seedRandom(21);
    randomDraw();
    randomDraw();
    startLevel();
    const RockKind firstKind = rockKind;
    const int32_t firstDoorX = exitDoor.x;
    const int32_t firstRockX = fallingRocks[0].x;
    startLevel();
    ASSERT_TRUE(rockKind != firstKind || exitDoor.x != firstDoorX ||
                fallingRocks[0].x != firstRockX)
        << "pick a seed whose two set-ups differ";
    const RockKind kind = rockKind;
    const ExitDoor door = exitDoor;
    const std::vector<Rock> rocks = fallingRocks;

    startFresh(21);
    pushButton(12, true);
    pushButton(13, true);
    menuFrame();
    EXPECT_EQ(screenState, Play);
    EXPECT_EQ(level, 1);
    EXPECT_EQ(rockKind, kind);
    EXPECT_EQ(exitDoor.x, door.x);
    ASSERT_EQ(fallingRocks.size(), 1u);
    EXPECT_EQ(fallingRocks[0].x, rocks[0].x);
}

TEST_F(PlainPicturesTest, ChosenEntryIsDrawnAgainInRedOnePixelUpAndLeft) {
    struct Case {
        const char *entry;
        int32_t choice;
        int lineY, otherLineY;
    };
    const Case cases[] = {{"PLAY", 0, 130, 150}, {"EXIT", 1, 150, 130}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        menuChoice = 1 - c.choice;
        menuFrame();
        const Box plain = boxOf(white, 40, c.lineY - 2, 80, 18);
        ASSERT_GT(plain.w, 0);
        EXPECT_GE(plain.x, 60);
        EXPECT_LE(plain.x, 62);
        EXPECT_GE(plain.y, c.lineY);

        menuChoice = c.choice;
        menuFrame();
        const Box chosen = boxOf(red, 40, c.lineY - 2, 80, 18);
        EXPECT_EQ(chosen, (Box{plain.x - 1, plain.y - 1, plain.w, plain.h}));
        EXPECT_TRUE(regionHas(40, c.lineY - 2, 80, 18, white)) << "the white copy shows beside";
        EXPECT_FALSE(regionHas(40, c.otherLineY - 2, 80, 18, red));
    }
}
