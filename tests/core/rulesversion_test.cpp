// The table of the rules each game version plays: a released version's recordings were made
// under its rules, so its row never changes; a release that changes a rule adds a row with a
// new rules version, and the board then refuses the old versions by name.
#include "play/rulesversion.h"

#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string_view>

TEST(RulesVersion, ReleasedGamesKeepTheRulesTheyPlayed) {
    struct Released {
        std::string_view gameVersion;
        int32_t rules;
    };
    const Released released[] = {{"1.0.0", 1}, {"1.1.0", 1}};
    for (const Released &r : released) {
        SCOPED_TRACE(r.gameVersion);
        EXPECT_EQ(rulesOf(r.gameVersion), r.rules);
    }
    EXPECT_EQ(rulesOf("0.9.0"), 0);
    EXPECT_EQ(rulesOf(""), 0);
}

TEST(RulesVersion, EachVersionOnceTheRulesNeverGoingBack) {
    std::set<std::string_view> versions;
    int32_t previous = 1;
    for (const GameRules &row : rulesOfGames) {
        SCOPED_TRACE(row.gameVersion);
        EXPECT_TRUE(versions.insert(row.gameVersion).second) << "a version twice";
        EXPECT_GE(row.rules, previous);
        EXPECT_LE(row.rules, rulesVersion);
        previous = row.rules;
    }
    EXPECT_EQ(std::end(rulesOfGames)[-1].rules, rulesVersion)
        << "the newest release plays today's rules";
}
