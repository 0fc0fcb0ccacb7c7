// The long climbs in replays/long/ between them see what a late change to a rule would
// change: every rock kind, a door in every column, and rocks breaking apart in the door row,
// each game reaching level 21. Replayed through the rules on the checker's platform, as the
// checker replays them.
#include "core/frame.h"
#include "core/recordtext.h"
#include "core/replay.h"
#include "core/state.h"
#include "platform/controls.h"
#include "play/field.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string fileText(const std::filesystem::path &path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream read;
    read << file.rdbuf();
    return read.str();
}

} // namespace

TEST(LongReplays, SeeEveryRockKindEveryDoorColumnAndTheDoorRowExplosion) {
    std::set<int32_t> doorColumns, rockKinds;
    int64_t exploded = 0, replays = 0;
    for (const auto &entry : std::filesystem::directory_iterator(LONG_REPLAYS)) {
        // The recordings alone, as the build finds them: not one remake.sh is making.
        if (entry.path().extension() != ".rec") continue;
        SCOPED_TRACE(entry.path().string());
        const std::string text = fileText(entry.path());
        Replay replay;
        replay.text = text;
        int64_t badLine = 0;
        std::string problem;
        ASSERT_TRUE(parseRecording(text, replay.recording, badLine, problem)) << problem;
        replays++;
        startFresh(replay.recording.seed);
        openControls();
        while (giveNextFrame(replay)) {
            const size_t explosionsBefore = explosions.size();
            if (updateFrame() != Play) continue;
            doorColumns.insert(exitDoor.x / columnWidth);
            rockKinds.insert(rockKind);
            if (explosions.size() > explosionsBefore) exploded++;
        }
        EXPECT_EQ(finalStateAt(replay.given), replay.recording.end) << fileText(RULES_MOVED);
        EXPECT_GE(level, 21) << fileText(RULES_MOVED);
    }
    EXPECT_GE(replays, 1);
    EXPECT_EQ(doorColumns.size(), size_t(columnCount));
    EXPECT_EQ(rockKinds, (std::set<int32_t>{Big, Medium, Little}));
    EXPECT_GT(exploded, 0);
}
