// The picture of the play field, read back from the display surface.
#include "core/state.h"
#include "platform/display.h"
#include "play/play.h"
#include "play_support.h"
#include "shell/shell.h"

#include <climits>

namespace {

// A field with nothing in it: door at (96, 48), hero standing at (160, 176).
void emptyField(RockKind kind) {
    landedRocks.clear();
    fallingRocks.clear();
    explosions.clear();
    rockKind = kind;
    // The size must go with the kind: the rock tests work out the columns they probe from it, 32
    // for Big, 16 for Medium and 8 for Little.
    rockSize = kind == Big ? 32 : kind == Medium ? 16 : 8;
    exitDoor = {96, 48};
    hero = {160, 176, 0, 0};
}

// What a frame that shows the field does: its update ages the explosions, then it draws.
void draw() {
    // Ageing comes first, so the picture on the screen is the number held before the call: an
    // explosion at 0 shows picture 0 and holds 1 afterwards.
    ageExplosions();
    // Wiped each time, so that a pixel left by an earlier draw cannot pass for one of this draw.
    SDL_FillRect(screen, nullptr, 0);
    drawPlayfield();
}

} // namespace

TEST_F(PlayTest, EmptyFieldShowsBackgroundDoorHeroFloorAndStatus) {
    emptyField(Little);
    level = 3;
    lives = 2;
    score = 15;
    draw();
    EXPECT_EQ(pixelAt(50, 150), shown(fieldColour));
    EXPECT_EQ(pixelAt(319, 223), shown(fieldColour));
    EXPECT_EQ(pixelAt(96, 48), shown(doorColour));
    // Door and hero are 16 pixels square, so the far corner is 15 on: 96 + 15 = 111, 48 + 15 = 63.
    EXPECT_EQ(pixelAt(111, 63), shown(doorColour));
    EXPECT_EQ(pixelAt(160, 176), shown(heroColour));
    EXPECT_EQ(pixelAt(175, 191), shown(heroColour));
    EXPECT_EQ(pixelAt(176, 191), shown(fieldColour));
    // Columns 31 and 32 lie on either side of a 32-pixel step, where a gap between Big pictures
    // would show.
    for (int x : {0, 31, 32, 150, 319})
        for (int y : {224, 239}) {
            SCOPED_TRACE(testing::Message() << "floor at " << x << "," << y);
            EXPECT_EQ(pixelAt(x, y), shown(sheetColour(Big, 0)));
        }
    EXPECT_TRUE(statusLineIs("LEVEL: 3", "LIVES: 2", "SCORE: 15"));
}

TEST_F(PlayTest, RocksUseTheLevelsSheetAndTheFloorTheBigOne) {
    for (RockKind kind : {Big, Medium, Little}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        emptyField(kind);
        landedRocks = {{64, 208, 0}};
        // The third value is 1 here and 0 for the landed rock, yet both must show picture 0 of the
        // sheet.
        fallingRocks = {{128, 100, 1}};
        draw();
        EXPECT_EQ(pixelAt(64, 208), shown(sheetColour(kind, 0)));
        EXPECT_EQ(pixelAt(64 + rockSize - 1, 223), shown(sheetColour(kind, 0)));
        EXPECT_EQ(pixelAt(64 + rockSize, 215), shown(fieldColour));
        EXPECT_EQ(pixelAt(128, 100), shown(sheetColour(kind, 0)));
        EXPECT_EQ(pixelAt(128 + rockSize - 1, 115), shown(sheetColour(kind, 0)));
        EXPECT_EQ(pixelAt(64, 230), shown(sheetColour(Big, 0)));
    }
}

TEST_F(PlayTest, PartlyOffScreenSpritesAreClippedNotSkipped) {
    emptyField(Big);
    fallingRocks = {{300, -8, 1}}; // above the top and past the right edge
    explosions = {{-10, 100, 2}};  // past the left edge
    draw();
    // Rows -8 to 7 leave 0 to 7 in view, and columns from 300 are cut after 319.
    EXPECT_EQ(pixelAt(300, 0), shown(sheetColour(Big, 0)));
    EXPECT_EQ(pixelAt(319, 7), shown(sheetColour(Big, 0)));
    EXPECT_EQ(pixelAt(319, 8), shown(fieldColour));
    EXPECT_EQ(pixelAt(0, 100), shown(sheetColour(Big, 2)));
    // 32 columns from -10 end at 21, so 22 is the first one free.
    EXPECT_EQ(pixelAt(21, 115), shown(sheetColour(Big, 2)));
    EXPECT_EQ(pixelAt(22, 115), shown(fieldColour));
}

TEST_F(PlayTest, HeroIsDrawnUnderRocksAndFloor) {
    emptyField(Big);
    // The hero covers rows 216 to 231, and the floor hides those from 224 down.
    hero = {100, 216, 0, 0};
    landedRocks = {{96, 150, 0}};
    draw();
    EXPECT_EQ(pixelAt(105, 223), shown(heroColour));
    EXPECT_EQ(pixelAt(105, 224), shown(sheetColour(Big, 0)));
    // Now rows 140 to 155 meet the rock, whose top row is 150; column 105 lies within both.
    hero.y = 140;
    draw();
    EXPECT_EQ(pixelAt(105, 149), shown(heroColour));
    EXPECT_EQ(pixelAt(105, 150), shown(sheetColour(Big, 0)));
}

TEST_F(PlayTest, ExplosionShowsSixPicturesThenNothing) {
    emptyField(Medium);
    // Only the first may change: -1 and 7 lie outside the 0 to 6 it runs through, and must be
    // neither drawn nor aged.
    explosions = {{64, 100, 0}, {128, 100, -1}, {192, 100, 7}};
    for (int call = 0; call < 9; call++) {
        SCOPED_TRACE(testing::Message() << "call " << call + 1);
        draw();
        Rgb expected = call < 6 ? sheetColour(Medium, call) : fieldColour;
        EXPECT_EQ(pixelAt(70, 105), shown(expected));
        // The sixth call shows picture 5 and leaves 6, where the count stays.
        EXPECT_EQ(explosions[0].frame, call < 6 ? call + 1 : 6);
        EXPECT_EQ(pixelAt(134, 105), shown(fieldColour));
        EXPECT_EQ(pixelAt(198, 105), shown(fieldColour));
        EXPECT_EQ(explosions[1].frame, -1);
        EXPECT_EQ(explosions[2].frame, 7);
    }
}

TEST_F(PlayTest, StatusTextsHoldAnyValue) {
    emptyField(Big);
    // The extremes give the longest texts an int32_t can need, 11 characters with the minus sign.
    level = INT32_MAX;
    lives = INT32_MIN;
    score = INT32_MIN;
    draw();
    EXPECT_TRUE(statusLineIs("LEVEL: 2147483647", "LIVES: -2147483648", "SCORE: -2147483648"));
}
