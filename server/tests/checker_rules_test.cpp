// The versions the board checks, read from the checker's rules table as the server reads them
// at start-up: every test of judging here runs with what the real checker lists.
#include "checker.h"
#include "rules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

using namespace server;

namespace {

class CheckerRules : public testing::Environment {
    void SetUp() override {
        std::optional<std::vector<std::string>> versions = checkerVersions(VERIFY_BINARY);
        // Every test here judges with the table: without it each would only be skipped, which
        // CTest counts as no failure, so the whole run fails instead.
        if (!versions) {
            std::cerr << VERIFY_BINARY << " --rules gave no table\n";
            std::exit(1);
        }
        checkableVersions = *versions;
    }
};

[[maybe_unused]] testing::Environment *const checkerRules =
    testing::AddGlobalTestEnvironment(new CheckerRules);

} // namespace

TEST(CheckerRules, TheBoardChecksTheVersionsTheCheckerReplays) {
    // This build's version is one; a version no table names is not, and the board refuses it.
    EXPECT_TRUE(checkableVersion(SKYSCREE_VERSION));
    EXPECT_FALSE(checkableVersion("0.9.0"));
    EXPECT_FALSE(checkableVersion(""));
    // A program that gives no table, or cannot be started, is no checker to start up with.
    EXPECT_FALSE(checkerVersions("/bin/true"));
    EXPECT_FALSE(checkerVersions("/nonexistent/skyscree-verify"));
}

TEST(CheckerRules, ReadingTheTable) {
    using Versions = std::vector<std::string>;
    struct Case {
        const char *line;
        std::optional<Versions> versions;
    };
    const Case cases[] = {
        {R"({"rules": 2, "replayed": [1, 2], "games": [{"version": "1.0.0", "rules": 1, )"
         R"("replayed": true}, {"version": "2.0.0", "rules": 2, "replayed": true}]})",
         Versions{"1.0.0", "2.0.0"}},
        // Rules the checker no longer replays: their versions are refused by name.
        {R"({"rules": 2, "replayed": [2], "games": [{"version": "1.0.0", "rules": 1, )"
         R"("replayed": false}, {"version": "2.0.0", "rules": 2, "replayed": true}]})",
         Versions{"2.0.0"}},
        {R"({"rules": 1, "replayed": [], "games": []})", Versions{}},
        {"", std::nullopt},
        {"not json", std::nullopt},
        {R"({"rules": 1})", std::nullopt},
        {R"({"games": {"1.0.0": 1}})", std::nullopt},
        {R"({"games": [{"version": "1.0.0"}]})", std::nullopt},
        {R"({"games": [{"version": 1, "replayed": true}]})", std::nullopt},
        {R"([{"version": "1.0.0", "replayed": true}])", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(readCheckerRules(c.line), c.versions);
    }
}
