// The high-score table as the menu shows it, after the games recorded into it.
#include "core/highscores.h"
#include "core/state.h"
#include "media/text.h"
#include "platform/display.h"
#include "screens/screens.h"
#include "shell/shell.h"
#include "support.h"

#include <SDL_ttf.h>
#include <string>
#include <vector>

namespace {

const Rgb white = {255, 255, 255};
const Rgb yellow = {255, 255, 0};

// The width the font library reports for the text, which needs a loaded font; the test asserts
// that before it gets here.
int textWidth(const std::string &text) {
    int w = 0, h = 0;
    TTF_SizeText(font, text.c_str(), &w, &h);
    return w;
}

// Leftmost and rightmost columns holding the colour within a band of rows, or -1, -1.
std::pair<int, int> columnsOf(Rgb colour, int x, int y, int w, int h) {
    // The first column with the colour sets left and each later one moves right along, so gaps
    // between digits don't matter. With no such pixel, the -1 fails the caller's lower bounds.
    int left = -1, right = -1;
    for (int i = x; i < x + w; i++)
        if (regionHas(i, y, 1, h, colour)) {
            if (left < 0) left = i;
            right = i;
        }
    return {left, right};
}

} // namespace

TEST_F(GameTest, TableShowsPlacesAndValuesWithTheLastFinishedGameInYellow) {
    struct Case {
        const char *what;
        std::vector<int32_t> games;
        std::vector<int32_t> table;
        int32_t highlight;
    };
    // A score equal to table entries is highlighted at the first of them: the second 600 gives 2,
    // not 3 or 4. A game that misses the table clears the highlight an earlier one set, as 199
    // does after 700.
    const Case cases[] = {
        {"no game yet", {}, {1000, 800, 600, 400, 200}, -1},
        {"700", {700}, {1000, 800, 700, 600, 400}, 2},
        {"2000", {2000}, {2000, 1000, 800, 600, 400}, 0},
        {"200, equal to the last", {200}, {1000, 800, 600, 400, 200}, 4},
        {"199 after 700", {700, 199}, {1000, 800, 700, 600, 400}, -1},
        {"0 after 2000", {2000, 0}, {2000, 1000, 800, 600, 400}, -1},
        {"600 twice", {600, 600}, {1000, 800, 600, 600, 600}, 2},
    };
    ASSERT_NE(font, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Table and highlight are globals that the previous case has changed, so each case starts
        // from the defaults.
        highScores.assign(std::begin(defaultHighScores), std::end(defaultHighScores));
        highlightedScore = -1;
        for (int32_t game : c.games) {
            score = game;
            recordHighScore();
        }
        EXPECT_EQ(highScores, c.table);
        EXPECT_EQ(highlightedScore, c.highlight);

        // Without clearing, pixels of the previous case's table would still be found by the colour
        // searches.
        SDL_FillRect(screen, nullptr, 0);
        drawHighScores();
        for (int i = 0; i < 5; i++) {
            SCOPED_TRACE(testing::Message() << "line " << i);
            // Lines are 15 px apart from y 50; the fifth covers rows 110 to 124, hence the check
            // below the table from 125.
            const int y = 50 + 15 * i;
            const Rgb colour = i == c.highlight ? yellow : white;
            const Rgb other = i == c.highlight ? white : yellow;
            EXPECT_FALSE(regionHas(150, y, 150, 15, other));
            // The search starts 10 px left of the expected 160, so a number drawn too far left is
            // noticed. Up to 2 px of blank before the first inked column is allowed.
            auto [placeLeft, placeRight] = columnsOf(colour, 150, y, 20, 15);
            EXPECT_GE(placeLeft, 160);
            EXPECT_LE(placeLeft, 162);
            EXPECT_LT(placeRight, 160 + textWidth(std::to_string(i + 1)));
            const std::string value = std::to_string(c.table[i]);
            auto [valueLeft, valueRight] = columnsOf(colour, 170, y, 130, 15);
            EXPECT_GE(valueLeft, 175);
            EXPECT_LE(valueLeft, 177);
            EXPECT_LT(valueRight, 175 + textWidth(value));
            // The ink must also end within 3 px of the full text width, so a value with its last
            // digit missing fails.
            EXPECT_GE(valueRight, 175 + textWidth(value) - 3);
        }
        EXPECT_FALSE(regionHas(0, 0, 320, 50, white)) << "nothing above the table";
        EXPECT_FALSE(regionHas(0, 125, 320, 115, white)) << "nothing below the table";
        EXPECT_FALSE(regionHas(0, 0, 155, 240, white)) << "nothing left of the table";
    }
}
