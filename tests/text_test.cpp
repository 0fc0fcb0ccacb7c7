// Text drawing on the display, in the game's own font.
#include "media/text.h"
#include "platform/display.h"
#include "shell/shell.h"
#include "support.h"

namespace {

const Rgb white = {255, 255, 255}, red = {255, 0, 0}, black = {0, 0, 0};

int countOf(Rgb colour) {
    int count = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) count += pixelAt(x, y) == colour;
    return count;
}

} // namespace

TEST_F(GameTest, TextIsDrawnInItsColourOverWhatIsThere) {
    ASSERT_NE(font, nullptr);
    SDL_Rect backdrop = {100, 100, 100, 30};
    SDL_FillRect(screen, &backdrop, SDL_MapRGB(screen->format, 0, 0, 255));
    drawText(screen, "SKYSCREE", 110, 105, 255, 255, 255);
    EXPECT_TRUE(regionHas(110, 105, 80, 16, white));
    EXPECT_EQ(pixelAt(101, 101), (Rgb{0, 0, 255})); // around the glyphs nothing changes
    // The same text one pixel up and left in red covers the first where they overlap.
    drawText(screen, "SKYSCREE", 109, 104, 255, 0, 0);
    EXPECT_TRUE(regionHas(109, 104, 80, 16, red));
    EXPECT_TRUE(regionHas(110, 105, 80, 16, white));
}

TEST_F(GameTest, EmptyTextDrawsNothing) {
    SDL_FillRect(screen, nullptr, 0);
    drawText(screen, "", 10, 10, 255, 255, 255);
    EXPECT_EQ(countOf(black), 320 * 240);
}

TEST_F(GameTest, TextIsClippedAtTheEdges) {
    drawText(screen, "SCORE: 123456", 300, 232, 255, 255, 255);
    EXPECT_TRUE(regionHas(300, 232, 20, 8, white));
    drawText(screen, "LEVEL", -20, -6, 255, 255, 255);
    EXPECT_TRUE(regionHas(0, 0, 20, 10, white));
}

TEST_F(GameTest, WithoutAFontNothingIsDrawn) {
    TTF_Font *opened = font;
    font = nullptr; // as when data/arial.ttf could not be opened
    SDL_FillRect(screen, nullptr, 0);
    drawText(screen, "SKYSCREE", 10, 10, 255, 255, 255);
    font = opened;
    EXPECT_EQ(countOf(black), 320 * 240);
}
