// Placing a finished game's score in the table, from the table every run starts with.
#include "core/highscores.h"
#include "core/state.h"

#include <gtest/gtest.h>

namespace {

std::vector<int32_t> defaultTable() {
    return {std::begin(defaultHighScores), std::end(defaultHighScores)};
}

} // namespace

TEST(Ranking, PlacesTheScoreAboveEveryEntryItBeatsOrEquals) {
    struct Case {
        int32_t score;
        std::vector<int32_t> table;
        int32_t place;
    };
    const Case cases[] = {
        {2000, {2000, 1000, 800, 600, 400}, 0},
        {1000, {1000, 1000, 800, 600, 400}, 0},
        {700, {1000, 800, 700, 600, 400}, 2},
        {600, {1000, 800, 600, 600, 400}, 2},
        {201, {1000, 800, 600, 400, 201}, 4},
        {200, {1000, 800, 600, 400, 200}, 4}, // replaces the equal last entry
        {199, {1000, 800, 600, 400, 200}, -1},
        {0, {1000, 800, 600, 400, 200}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "score " << c.score);
        std::vector<int32_t> table = defaultTable();
        EXPECT_EQ(rankScore(table, c.score), c.place);
        EXPECT_EQ(table, c.table);
    }
}

TEST(Ranking, AnEqualScoreGoesAboveTheOlderOne) {
    // The second game takes the first one's place rather than the one below it.
    std::vector<int32_t> table = defaultTable();
    EXPECT_EQ(rankScore(table, 700), 2);
    EXPECT_EQ(rankScore(table, 700), 2);
    EXPECT_EQ(table, (std::vector<int32_t>{1000, 800, 700, 700, 600}));
}
