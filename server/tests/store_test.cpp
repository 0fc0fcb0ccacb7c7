// The store on SQLite: durable settings, sessions, the queue's leases and the boards' order.
#include "../../tests/privatefolder.h"
#include "store.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace server;

namespace {

struct SqliteStore : testing::Test {
    std::filesystem::path folder = std::filesystem::path(privateFolder()) /
                                   testing::UnitTest::GetInstance()->current_test_info()->name();
    std::unique_ptr<Database> db;

    void SetUp() override {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        db = openSqlite((folder / "board.sqlite").string());
    }
    void TearDown() override {
        db.reset();
        std::filesystem::remove_all(folder);
    }
};

const std::string header = "skyscree-recording 2 seed 7 version 1.1.0\n";

NewRun openRun(const std::string &body, std::int64_t arrivedMs = 1000) {
    NewRun run;
    run.id = openRunId(body);
    run.board = "open";
    run.arrivedMs = arrivedMs;
    run.name = "Ann";
    run.recording = body;
    run.state = "queued";
    run.version = "1.1.0";
    return run;
}

NewRun sessionRun(const std::string &body) {
    NewRun run = openRun(body);
    run.board = "ranked";
    run.timed = true;
    run.token = "a token";
    run.seed = 7;
    run.issuedMs = 500;
    run.id = sessionRunId(run.board, run.token);
    return run;
}

Outcome counted(std::int64_t score) {
    Outcome outcome;
    outcome.state = "counted";
    outcome.board = "open";
    outcome.score = score;
    outcome.level = 1;
    return outcome;
}

} // namespace

TEST_F(SqliteStore, EveryCommitIsSyncedInWalMode) {
    EXPECT_EQ(db->run("PRAGMA journal_mode", {}).at(0).at(0), "wal");
    EXPECT_EQ(db->run("PRAGMA synchronous", {}).at(0).at(0), "2") << "2 is FULL";
}

TEST_F(SqliteStore, ASessionsLaterRecordingReplacesItsRun) {
    std::string first = header + "10 +1\nend frames 10\n";
    std::string longer = header + "10 +1\n90 -1\nend frames 90\n";
    std::string other = header + "11 +1\nend frames 11\n";
    EXPECT_EQ(addRun(*db, sessionRun(first)), Stored::added);
    EXPECT_EQ(addRun(*db, sessionRun(first)), Stored::same);
    EXPECT_EQ(addRun(*db, sessionRun(longer)), Stored::replaced);
    EXPECT_EQ(findRecording(*db, sessionRun(first).id), longer);
    EXPECT_EQ(addRun(*db, sessionRun(other)), Stored::conflict);
    EXPECT_EQ(addRun(*db, sessionRun(first)), Stored::conflict) << "no going back";
    EXPECT_EQ(findRecording(*db, sessionRun(first).id), longer);
    // On the open board the same bytes are the same run, and other bytes another run.
    EXPECT_EQ(addRun(*db, openRun(first)), Stored::added);
    EXPECT_EQ(addRun(*db, openRun(first)), Stored::same);
    EXPECT_EQ(addRun(*db, openRun(longer)), Stored::added);
}

TEST_F(SqliteStore, ALateWorkersResultChangesNothing) {
    addRun(*db, openRun(header + "1 +1\n"));
    std::optional<Job> late = claimJob(*db, "late", 1000, 100);
    ASSERT_TRUE(late);
    EXPECT_FALSE(claimJob(*db, "other", 1050, 100)) << "held while the lease runs";
    std::optional<Job> again = claimJob(*db, "other", 1101, 100);
    ASSERT_TRUE(again) << "the lease ran out: the job returns";
    EXPECT_EQ(again->id, late->id);
    EXPECT_FALSE(finishJob(*db, *late, counted(99), "late", 1150));
    EXPECT_TRUE(finishJob(*db, *again, counted(5), "other", 1150));
    EXPECT_FALSE(finishJob(*db, *late, counted(99), "late", 1160));
    std::optional<RunRecord> run = findRun(*db, late->id);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->state, "counted");
    EXPECT_EQ(run->score, 5);
    EXPECT_EQ(db->run("SELECT checked_by, checks FROM runs", {}).at(0), (Row{"other", "1"}));
    EXPECT_FALSE(claimJob(*db, "third", 5000, 100)) << "a finished job is not claimed again";
}

TEST_F(SqliteStore, AResultForARecordingSinceReplacedIsDropped) {
    addRun(*db, sessionRun(header + "10 +1\nend frames 10\n"));
    std::optional<Job> job = claimJob(*db, "w", 1000, 10000);
    ASSERT_TRUE(job);
    addRun(*db, sessionRun(header + "10 +1\n90 -1\nend frames 90\n"));
    EXPECT_FALSE(finishJob(*db, *job, counted(1), "w", 1001));
    std::optional<Job> next = claimJob(*db, "w", 1002, 10000);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->recording, header + "10 +1\n90 -1\nend frames 90\n");
    EXPECT_TRUE(next->facts.timed);
    EXPECT_EQ(next->facts.seed, 7u);
    EXPECT_EQ(next->facts.issuedMs, 500);
}

TEST_F(SqliteStore, BoardsBestFirstTiesToTheEarlierRun) {
    struct Entry {
        std::string line;
        std::int64_t score;
    } entries[] = {{"1 +1\n", 10}, {"2 +1\n", 30}, {"3 +1\n", 10}, {"4 +1\n", 20}};
    for (const Entry &entry : entries) {
        addRun(*db, openRun(header + entry.line));
        std::optional<Job> job = claimJob(*db, "w", 1000, 1000);
        ASSERT_TRUE(job);
        finishJob(*db, *job, counted(entry.score), "w", 1000);
    }
    addRun(*db, openRun(header + "5 +1\n")); // still queued: on no board
    std::vector<BoardEntry> board = readBoard(*db, "open", 10, 0);
    ASSERT_EQ(board.size(), 4u);
    std::vector<std::string> expected = {openRunId(header + "2 +1\n"), openRunId(header + "4 +1\n"),
                                         openRunId(header + "1 +1\n"),
                                         openRunId(header + "3 +1\n")};
    for (std::size_t i = 0; i < board.size(); ++i) {
        EXPECT_EQ(board[i].id, expected[i]);
        EXPECT_EQ(placeOf(*db, *findRun(*db, expected[i])), std::int64_t(i + 1));
    }
    std::vector<BoardEntry> page = readBoard(*db, "open", 2, 2);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].id, expected[2]);
    EXPECT_TRUE(readBoard(*db, "ranked", 10, 0).empty());
    EXPECT_EQ(jobsWaiting(*db), 1);
}

TEST_F(SqliteStore, TextFromOutsideIsOnlyEverBound) {
    NewRun run = openRun(header + "1 +1\n");
    run.name = "x'); DROP TABLE runs; --";
    addRun(*db, run);
    std::optional<RunRecord> kept = findRun(*db, run.id);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->name, run.name);
    EXPECT_FALSE(findRun(*db, "' OR '1'='1"));
}
