// The store on SQLite: durable settings, sessions, the queue's leases and the boards' order.
#include "../../tests/privatefolder.h"
#include "store.h"
#include "tokens.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>

using namespace server;

namespace {

// Gives each test a database file of its own, in a folder named after the test, so that tests
// running side by side do not meet. A file rather than a database in memory is needed, because
// some tests open it again or lock it from a second connection.
struct SqliteStore : testing::Test {
    std::filesystem::path folder = std::filesystem::path(privateFolder()) /
                                   testing::UnitTest::GetInstance()->current_test_info()->name();
    std::unique_ptr<Database> db;

    void SetUp() override {
        // A run that was broken off may have left its folder behind, and its rows would be counted
        // here.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        db = openSqlite((folder / "board.sqlite").string());
    }
    void TearDown() override {
        // The database is closed before its file is removed.
        db.reset();
        std::filesystem::remove_all(folder);
    }
};

const std::string header = "skyscree-recording 2 seed 7 version 1.1.0\n";

NewRun openRun(const std::string &body, std::int64_t arrivedMs = 1000) {
    NewRun run;
    // The id comes from the bytes: two calls with the same body are the same run, and a different
    // body is another run.
    run.id = openRunId(body);
    run.board = {BoardKind::open, ""};
    run.arrivedMs = arrivedMs;
    run.name = "Ann";
    run.recording = body;
    run.state = RunState::queued;
    run.version = "1.1.0";
    return run;
}

NewRun sessionRun(const std::string &body) {
    NewRun run = openRun(body);
    run.board = {BoardKind::ranked, ""};
    run.timed = true;
    run.tokenHash = tokenHash("a key", "a token");
    run.seed = 7;
    run.issuedMs = 500;
    // Set after the board, which goes into the id. The body does not, so every recording passed
    // here shares one id and meets the same run; that is how the tests send a later recording of
    // one session.
    run.id = sessionRunId(run.board, "a token");
    return run;
}

// Another connection to the board's file that holds the write lock until released, as a
// second process writing would.
struct WriteLock {
    sqlite3 *db = nullptr;
    explicit WriteLock(const std::filesystem::path &file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the
        // first write. In WAL mode, readers go on meanwhile.
        EXPECT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void release() {
        // Makes a second release do nothing, so the destructor can run after a test has released
        // the lock itself.
        if (!db) return;
        EXPECT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        db = nullptr;
    }
    ~WriteLock() { release(); }
};

// Each frame number gives a different recording and so a different open run.
std::string input(int frame) {
    return header + std::to_string(frame) + " +1\n";
}

// An accepted result on the open board. It names no games, so the tests using it do not turn on
// copies.
Outcome counted(std::int64_t score) {
    Outcome outcome;
    outcome.state = RunState::counted;
    outcome.board = {BoardKind::open, ""};
    outcome.score = score;
    outcome.level = 1;
    return outcome;
}

} // namespace

TEST_F(SqliteStore, EveryCommitIsSyncedInWalMode) {
    EXPECT_EQ(db->run("PRAGMA journal_mode", {}).at(0).at(0), "wal");
    // Asked through the store's own connection, since SQLite keeps this setting per connection and
    // not in the file. With FULL the log is synced at each commit; with NORMAL the last commits
    // could be lost in a power cut.
    EXPECT_EQ(db->run("PRAGMA synchronous", {}).at(0).at(0), "2") << "2 is FULL";
}

TEST_F(SqliteStore, ASessionsLaterRecordingReplacesItsRun) {
    std::string first = header + "10 +1\nend frames 10\n";
    std::string longer = header + "10 +1\n90 -1\nend frames 90\n";
    // Moves the first input from frame 10 to 11, so it does not extend the first recording.
    std::string other = header + "11 +1\nend frames 11\n";
    EXPECT_EQ(addRun(*db, sessionRun(first)), Stored::added);
    EXPECT_EQ(addRun(*db, sessionRun(first)), Stored::same);
    // The run is still queued, so the longer recording takes its place directly. A run already
    // counted would keep its recording and be extended instead.
    EXPECT_EQ(addRun(*db, sessionRun(longer)), Stored::replaced);
    EXPECT_EQ(findRecording(*db, sessionRun(first).id), longer);
    EXPECT_EQ(addRun(*db, sessionRun(other)), Stored::conflict);
    EXPECT_EQ(addRun(*db, sessionRun(first)), Stored::conflict) << "no going back";
    EXPECT_EQ(findRecording(*db, sessionRun(first).id), longer);
    // On the open board the same bytes are the same run, and other bytes another run.
    EXPECT_EQ(addRun(*db, openRun(first)), Stored::added);
    EXPECT_EQ(addRun(*db, openRun(first)), Stored::same);
    // On the open board a longer recording is no extension: its bytes give another id, so it is
    // added beside the first.
    EXPECT_EQ(addRun(*db, openRun(longer)), Stored::added);
}

TEST_F(SqliteStore, ALateWorkersResultChangesNothing) {
    addRun(*db, openRun(header + "1 +1\n"));
    // Claimed at 1000 for 100 ms, so the lease covers 1050 and is over at 1101.
    std::optional<Job> late = claimJob(*db, "late", 1000, 100);
    ASSERT_TRUE(late);
    EXPECT_FALSE(claimJob(*db, "other", 1050, 100)) << "held while the lease runs";
    std::optional<Job> again = claimJob(*db, "other", 1101, 100);
    ASSERT_TRUE(again) << "the lease ran out: the job returns";
    EXPECT_EQ(again->id, late->id);
    // The second worker has not answered yet, and the late result is still refused: what counts is
    // who holds the lease now, not who answers first.
    EXPECT_FALSE(finishJob(*db, *late, counted(99), "late", 1150));
    EXPECT_TRUE(finishJob(*db, *again, counted(5), "other", 1150));
    EXPECT_FALSE(finishJob(*db, *late, counted(99), "late", 1160));
    std::optional<RunRecord> run = findRun(*db, late->id);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->state, RunState::counted);
    EXPECT_EQ(run->score, 5);
    // Two claims and three results came in, but checks is 1: only the accepted result is counted,
    // under the name of the worker that gave it.
    EXPECT_EQ(db->run("SELECT checked_by, checks FROM runs", {}).at(0), (Row{"other", "1"}));
    EXPECT_FALSE(claimJob(*db, "third", 5000, 100)) << "a finished job is not claimed again";
}

TEST_F(SqliteStore, AResultForARecordingSinceReplacedIsDropped) {
    addRun(*db, sessionRun(header + "10 +1\nend frames 10\n"));
    // The lease is long and the same worker claims again below, so neither a lease run out nor
    // another worker can explain why the result is dropped.
    std::optional<Job> job = claimJob(*db, "w", 1000, 10000);
    ASSERT_TRUE(job);
    // Replaced while it is being checked. That puts the run back in the queue at once: it is
    // claimed at 1002, although the old lease would have run until 11000.
    addRun(*db, sessionRun(header + "10 +1\n90 -1\nend frames 90\n"));
    EXPECT_FALSE(finishJob(*db, *job, counted(1), "w", 1001));
    std::optional<Job> next = claimJob(*db, "w", 1002, 10000);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->recording, header + "10 +1\n90 -1\nend frames 90\n");
    // The token's facts come back with the job as sessionRun() stored them, since the judging
    // needs them.
    EXPECT_TRUE(next->facts.timed);
    EXPECT_EQ(next->facts.seed, 7u);
    EXPECT_EQ(next->facts.issuedMs, 500);
}

TEST_F(SqliteStore, ACountedRunStaysUntilItsLaterRecordingCountsOnItsBoard) {
    std::string first = header + "10 +1\nend frames 10\n";
    std::string longer = header + "10 +1\n90 -1\nend frames 90\n";
    std::string longest = header + "10 +1\n90 -1\n95 +1\nend frames 95\n";
    std::string id = sessionRun(first).id;
    // counted() names the open board, but a later recording takes over only when it counts on the
    // run's own board, here the ranked one.
    auto onRanked = [](std::int64_t score) {
        Outcome outcome = counted(score);
        outcome.board = {BoardKind::ranked, ""};
        return outcome;
    };
    addRun(*db, sessionRun(first));
    std::optional<Job> job = claimJob(*db, "w", 1000, 10000);
    ASSERT_TRUE(finishJob(*db, *job, onRanked(40), "w", 1001));
    // One tuple of what a visitor and the queue would see: state, score, the extension's state and
    // reason, the recording, and the number of runs on the ranked board. Null columns read as
    // empty and a missing score as -1.
    auto shown = [&] {
        std::optional<RunRecord> run = findRun(*db, id);
        // As kept: the words are the database's.
        Row kept = db->run("SELECT state, ext_state, ext_reason FROM runs WHERE id = $1", {id})[0];
        return std::tuple(kept[0].value_or(""), run->score.value_or(-1), kept[1].value_or(""),
                          kept[2].value_or(""), *findRecording(*db, id),
                          readBoard(*db, {BoardKind::ranked, ""}, 10, 0).size());
    };
    // Late, or refused: the counted run stays as it was, with the reason told.
    const std::pair<Outcome, std::string> cases[] = {
        {[] {
             // Scores 60 against the 40 already counted, yet does not replace it, because being
             // late moves it to the open board.
             Outcome o = counted(60);
             o.note = Note::tooSlow;
             return o;
         }(),
         "too slow"},
        {[] {
             Outcome o;
             o.state = RunState::refused;
             o.board = {BoardKind::ranked, ""};
             o.reason = Reason::differs;
             return o;
         }(),
         "differs"},
    };
    for (const auto &[outcome, reason] : cases) {
        SCOPED_TRACE(reason);
        // On the second pass the same longer recording was refused just before. Sending it again
        // is still an extension and not the same, and the check that follows shows the old reason
        // cleared.
        EXPECT_EQ(addRun(*db, sessionRun(longer)), Stored::extended);
        EXPECT_EQ(addRun(*db, sessionRun(longer)), Stored::same);
        // While the extension waits, the run keeps its score of 40, its first recording and its
        // place on the board.
        EXPECT_EQ(shown(), std::tuple("counted", 40, "queued", "", first, 1u));
        std::optional<Job> extension = claimJob(*db, "w", 2000, 10000);
        ASSERT_TRUE(extension && extension->extension);
        EXPECT_EQ(extension->recording, longer);
        // A claimed extension still counts as waiting until its result is in.
        EXPECT_EQ(jobsWaiting(*db, 1000), 1);
        ASSERT_TRUE(finishJob(*db, *extension, outcome, "w", 2001));
        EXPECT_EQ(shown(), std::tuple("counted", 40, "", reason, first, 1u));
        EXPECT_EQ(findRun(*db, id)->extReason, readExtensionRefusal(reason));
        EXPECT_EQ(jobsWaiting(*db, 1000), 0);
    }
    // Counted on its own board: it becomes the run, under the same id.
    EXPECT_EQ(addRun(*db, sessionRun(longer)), Stored::extended);
    // The longest recording is measured against the waiting one and takes its place, so a single
    // job remains and carries the longest bytes.
    EXPECT_EQ(addRun(*db, sessionRun(longest)), Stored::extended) << "extends the waiting one";
    std::optional<Job> extension = claimJob(*db, "w", 3000, 10000);
    ASSERT_TRUE(extension);
    EXPECT_EQ(extension->recording, longest);
    ASSERT_TRUE(finishJob(*db, *extension, onRanked(70), "w", 3001));
    // Score and recording change together and the extension's columns are emptied. The board still
    // has one entry, since the id stayed the same.
    EXPECT_EQ(shown(), std::tuple("counted", 70, "", "", longest, 1u));
}

// A run is a copy only when the game it counts (the front key) is held by another run; it
// then holds nothing. Otherwise it holds that game and its others that no run holds yet.
TEST_F(SqliteStore, ACopyIsJudgedByTheGameItCounts) {
    makeTables(*db);
    // The answer is the id of the run that already holds the front key, or empty when the claim
    // goes through.
    EXPECT_EQ(claimGames(*db, "ranked", {"first"}), "");
    // The second key belongs to "ranked", which does not matter: the front key is free, so this
    // run takes "better" and leaves "first" where it is.
    EXPECT_EQ(claimGames(*db, "open", {"better", "first"}), "") << "its better game is free";
    // The front key is taken, so nothing is claimed, not even "free". The claim by "later" below
    // would fail otherwise.
    EXPECT_EQ(claimGames(*db, "copy", {"first", "free"}), "ranked");
    // Claiming again what it holds is no copy, so a run can be judged twice. "better" stays with
    // "open".
    EXPECT_EQ(claimGames(*db, "ranked", {"first", "better"}), "") << "its own game";
    EXPECT_EQ(claimGames(*db, "later", {"free"}), "") << "the copy took nothing";
    std::vector<Row> rows = db->run("SELECT key, run_id, scheme FROM games ORDER BY key", {});
    std::vector<std::string> held;
    for (const Row &row : rows) held.push_back(*row[0] + " " + *row[1] + " " + *row[2]);
    EXPECT_EQ(held, (std::vector<std::string>{"better open 2", "first ranked 2", "free later 2"}));
}

TEST_F(SqliteStore, BoardsBestFirstTiesListedByArrivalSharingAPlace) {
    struct Entry {
        std::string line;
        std::int64_t score;
    } entries[] = {{"1 +1\n", 10}, {"2 +1\n", 30}, {"3 +1\n", 10}, {"4 +1\n", 20}};
    // Each run is claimed and finished before the next is added. The queue then holds just that
    // run, which ties the score to the right recording.
    for (const Entry &entry : entries) {
        addRun(*db, openRun(header + entry.line));
        std::optional<Job> job = claimJob(*db, "w", 1000, 1000);
        ASSERT_TRUE(job);
        finishJob(*db, *job, counted(entry.score), "w", 1000);
    }
    addRun(*db, openRun(header + "5 +1\n")); // still queued: on no board
    std::vector<BoardEntry> board = readBoard(*db, {BoardKind::open, ""}, 10, 0);
    ASSERT_EQ(board.size(), 4u);
    std::vector<std::string> expected = {openRunId(header + "2 +1\n"), openRunId(header + "4 +1\n"),
                                         openRunId(header + "1 +1\n"),
                                         openRunId(header + "3 +1\n")};
    // 30 is first and 20 second; both runs with 10 have two better ones, so both are third. They
    // arrived at the same millisecond, and the one added first is listed first.
    const std::vector<std::int64_t> places = {1, 2, 3, 3};
    for (std::size_t i = 0; i < board.size(); ++i) {
        EXPECT_EQ(board[i].id, expected[i]);
        EXPECT_EQ(placeOf(*db, *findRun(*db, expected[i])), places[i]);
    }
    EXPECT_EQ(placesOnPage(*db, {BoardKind::open, ""}, board), places);
    std::vector<BoardEntry> page = readBoard(*db, {BoardKind::open, ""}, 2, 2);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].id, expected[2]);
    // Places hold for the whole board and are not counted from the top of the page: the second
    // page starts at place 3, not 1.
    EXPECT_EQ(placesOnPage(*db, {BoardKind::open, ""}, page), (std::vector<std::int64_t>{3, 3}));
    EXPECT_TRUE(readBoard(*db, {BoardKind::ranked, ""}, 10, 0).empty());
    EXPECT_EQ(jobsWaiting(*db, 1000), 1);
}

// Places and pages after a run, checked against the runs themselves while runs tie, leave the
// board, come back at other scores or on the other board, and once the counts per score are
// made anew from the runs (a board kept before they were).
TEST_F(SqliteStore, PlacesAndPagesAfterARunFollowTheRunsAsTheyComeAndGo) {
    std::vector<std::string> ids;
    for (int i = 0; i < 12; ++i) {
        addRun(*db, openRun(input(i)));
        std::optional<Job> job = claimJob(*db, "w", 1000, 1000);
        ASSERT_TRUE(job);
        // Scores go 0, 10, 20 in turn, so twelve runs make three ties of four.
        ASSERT_TRUE(finishJob(*db, *job, counted(10 * (i % 3)), "w", 1000));
        ids.push_back(job->id);
    }
    // Works out both boards from the single runs and compares every listing and place with that.
    // It relies on findRun() alone, so a wrong count per score cannot hide in the expected values.
    auto check = [&](const std::string &when) {
        SCOPED_TRACE(when);
        for (const BoardName &board :
             {BoardName{BoardKind::open, ""}, BoardName{BoardKind::ranked, ""}}) {
            std::vector<RunRecord> runs;
            for (const std::string &id : ids)
                if (std::optional<RunRecord> run = findRun(*db, id);
                    run->state == RunState::counted && run->board == board)
                    runs.push_back(*run);
            // The order the boards must follow: higher scores first, and among equal ones the run
            // that came earlier.
            std::sort(runs.begin(), runs.end(), [](const RunRecord &a, const RunRecord &b) {
                return a.score != b.score ? a.score > b.score : a.seq < b.seq;
            });
            // The limit of 100 is well above the twelve runs, so this is the whole board.
            std::vector<BoardEntry> whole = readBoard(*db, board, 100, 0);
            ASSERT_EQ(whole.size(), runs.size());
            // A place is one more than the runs at higher scores: ties share it.
            auto place = [&](const RunRecord &run) {
                return 1 + std::count_if(runs.begin(), runs.end(), [&](const RunRecord &other) {
                           return other.score > run.score;
                       });
            };
            for (std::size_t i = 0; i < runs.size(); ++i) {
                EXPECT_EQ(whole[i].id, runs[i].id);
                EXPECT_EQ(placeOf(*db, runs[i]), place(runs[i]));
                std::vector<BoardEntry> after = readBoardAfter(*db, runs[i], 3);
                // At most three runs follow, and fewer near the end: after the last of twelve, 12
                // - 11 - 1 = 0. The subtraction cannot go below zero because i stays under the
                // size.
                ASSERT_EQ(after.size(), std::min<std::size_t>(3, runs.size() - i - 1));
                std::vector<std::int64_t> places = placesOnPage(*db, board, after);
                for (std::size_t j = 0; j < after.size(); ++j) {
                    EXPECT_EQ(after[j].id, runs[i + 1 + j].id);
                    EXPECT_EQ(places[j], place(runs[i + 1 + j]));
                }
            }
        }
    };
    check("counted once");
    // A fixed seed repeats the same steps on each run, so a failing step can be found again.
    std::mt19937 random(7);
    for (int step = 0; step < 40; ++step) {
        const std::string &id = ids[random() % ids.size()];
        // One of 0, 10, 20 and 30, so that runs also move to a score no run had at the start.
        std::int64_t score = 10 * (random() % 4);
        if (findRun(*db, id)->state != RunState::counted) {
            // The job may be another queued run than the one picked; the check reads all the runs,
            // so it does not matter.
            std::optional<Job> job = claimJob(*db, "w", 1000, 1000);
            ASSERT_TRUE(job);
            Outcome back = counted(score);
            if (random() % 3 == 0) back.board = {BoardKind::ranked, ""};
            ASSERT_TRUE(finishJob(*db, *job, back, "w", 1000));
        } else if (random() % 2) {
            // Changed in SQL, past the store's functions, so the counts per score can stay right
            // only through the trigger on the runs.
            db->run("UPDATE runs SET state = 'queued', score = NULL WHERE id = $1", {id});
        } else {
            db->run("UPDATE runs SET score = $2 WHERE id = $1", {id, score});
        }
        check("step " + std::to_string(step));
    }
    // The trigger goes first: left in place, it would run on the update below with its table gone.
    db->run("DROP TRIGGER runs_scores", {});
    db->run("DROP TABLE scores", {});
    // No count records this score, so the places come out right only if opening makes the counts
    // from the runs.
    db->run("UPDATE runs SET score = 50 WHERE id = $1", {ids[0]});
    // The new connection is opened before the assignment closes the old one, so the tables are
    // made while another connection exists.
    db = openSqlite((folder / "board.sqlite").string());
    check("counts made anew");
}

TEST_F(SqliteStore, TextFromOutsideIsOnlyEverBound) {
    NewRun run = openRun(header + "1 +1\n");
    // Pasted into the statement, this name would end it and drop the table. Bound, it is kept
    // letter for letter.
    run.name = "x'); DROP TABLE runs; --";
    addRun(*db, run);
    std::optional<RunRecord> kept = findRun(*db, run.id);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->name, run.name);
    // As part of the SQL this would match every run; as a bound value it is just an id that no run
    // has.
    EXPECT_FALSE(findRun(*db, "' OR '1'='1"));
}

TEST_F(SqliteStore, ReadsGoOnWhileWritesWaitAndEachWriteIsAnsweredOnlyOnceCommitted) {
    // Stored before the lock is taken, so the reads below have a committed run to find.
    addRun(*db, openRun(input(1)));
    WriteLock lock(folder / "board.sqlite");
    std::vector<std::future<Stored>> writes;
    for (int i = 0; i < 8; ++i)
        writes.push_back(
            std::async(std::launch::async, [&, i] { return addRun(*db, openRun(input(10 + i))); }));
    // Every write waits for the lock; reads are answered meanwhile.
    EXPECT_TRUE(findRun(*db, openRunId(input(1))));
    EXPECT_EQ(jobsWaiting(*db, 1000), 1);
    EXPECT_TRUE(readBoard(*db, {BoardKind::open, ""}, 10, 0).empty());
    for (auto &write : writes)
        EXPECT_EQ(write.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
            << "answered before its commit";
    lock.release();
    for (auto &write : writes) EXPECT_EQ(write.get(), Stored::added);
    db.reset();
    // Opened again so that the count comes from the file and not from anything the old object
    // remembered: the first run and the eight writes make 9.
    db = openSqlite((folder / "board.sqlite").string());
    EXPECT_EQ(jobsWaiting(*db, 1000), 9) << "each write answered is in the file";
    // Nine wait, but the answer stops at the bound of 4. A caller that only asks whether a limit
    // is reached gets its answer from that.
    EXPECT_EQ(jobsWaiting(*db, 4), 4) << "counted no further than the bound asked for";
}

// The runs waiting, in all and from each address, are kept by the database as runs arrive, are
// claimed, decided or given back, and made from the runs on a board kept before the counts
// were.
TEST_F(SqliteStore, TheRunsWaitingInAllAndFromEachAddressAreKeptAsTheyChange) {
    // Counts from the runs themselves, as the reference for the kept counts. A run with a waiting
    // extension is included.
    auto countedNow = [&] {
        return std::stoll(*db->run("SELECT COUNT(*) FROM runs WHERE state IN ('queued', "
                                   "'checking') OR ext_state IN ('queued', 'checking')",
                                   {})[0][0]);
    };
    // Looks at the run's own state only, which is enough here: all the runs are open ones and have
    // no extensions.
    auto countedFrom = [&](const std::string &address) {
        return std::stoll(*db->run("SELECT COUNT(*) FROM runs WHERE address = $1 AND state IN "
                                   "('queued', 'checking')",
                                   {address})[0][0]);
    };
    const std::string addresses[] = {"a", "b", "c"};
    std::mt19937 random(31);
    std::vector<Job> claimed;
    // Half the steps add a run, a quarter claim one, and the rest finish or return one, so the
    // queue grows while each kind of change happens many times.
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        switch (random() % 4) {
        case 0:
        case 1: {
            // The step is part of the recording, so each run is new and none is taken as sent
            // before.
            NewRun run = openRun(input(1000 + step));
            run.address = addresses[random() % 3];
            addRun(*db, run);
            break;
        }
        case 2:
            // The clock stands at 1000 and the lease is long, so no lease runs out and a claimed
            // job stays with this worker until it is finished or returned.
            if (std::optional<Job> job = claimJob(*db, "w", 1000, 100000)) claimed.push_back(*job);
            break;
        default:
            if (claimed.empty()) break;
            // A returned job goes back to waiting and must stay in the counts, while a finished
            // one leaves them.
            if (random() % 3 == 0)
                returnJob(*db, claimed.back());
            else
                finishJob(*db, claimed.back(), counted(int(random() % 50)), "w", 1000);
            claimed.pop_back();
        }
        // Checked after each step and stopped at the first difference, since one wrong count would
        // carry on into all later steps. The bound is far above the 300 runs possible, so it cuts
        // nothing off.
        ASSERT_EQ(jobsWaiting(*db, 1000000), countedNow());
        for (const std::string &address : addresses)
            ASSERT_EQ(jobsWaitingFrom(*db, address, 1000000), countedFrom(address)) << address;
    }
    // With an empty queue, the counts made anew below would agree without proving anything.
    ASSERT_GT(countedNow(), 10);
    std::int64_t waiting = countedNow();
    // Takes away the total and both triggers, and empties the counts per address, so that opening
    // has to make them all from the runs.
    db->run("DROP TRIGGER runs_waiting", {});
    db->run("DROP TRIGGER runs_waiting_new", {});
    db->run("DROP TABLE waiting", {});
    db->run("DELETE FROM waiting_from", {});
    db.reset();
    db = openSqlite((folder / "board.sqlite").string());
    EXPECT_EQ(jobsWaiting(*db, 1000000), waiting);
    for (const std::string &address : addresses)
        EXPECT_EQ(jobsWaitingFrom(*db, address, 1000000), countedFrom(address)) << address;
    EXPECT_EQ(jobsWaitingFrom(*db, "a", 1), std::min<std::int64_t>(1, countedFrom("a")));
    addRun(*db, openRun(input(5000)));
    // One more run raises the total, which shows that the triggers are back and not just the
    // numbers.
    EXPECT_EQ(jobsWaiting(*db, 1000000), waiting + 1);
}

TEST_F(SqliteStore, AWriteWhoseTransactionFailsIsNeverReportedStored) {
    // A statement that ends its whole transaction fails every write committed with it.
    db->run("CREATE TRIGGER doomed BEFORE INSERT ON runs WHEN NEW.name = 'Doomed' "
            "BEGIN SELECT RAISE(ROLLBACK, 'refused'); END",
            {});
    // Holds the writes back so that several are waiting when the lock goes.
    WriteLock lock(folder / "board.sqlite");
    std::vector<std::pair<NewRun, std::future<Stored>>> writes;
    for (int i = 0; i < 12; ++i) {
        NewRun run = openRun(input(100 + i));
        if (i == 5) run.name = "Doomed";
        // The run is captured by value, because the loop's variable is gone before the thread is
        // done with it. The database is shared by all twelve threads.
        writes.emplace_back(
            run, std::async(std::launch::async, [&db = db, run] { return addRun(*db, run); }));
    }
    // Held a moment so that the writes queue up and share commits.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    lock.release();
    int stored = 0;
    // Which writes share the failing commit depends on timing, so no number of failures is
    // expected. Each answer is held against the store instead: a run reported added must be found,
    // and one whose write threw must be missing.
    for (auto &[run, write] : writes) {
        SCOPED_TRACE(run.recording);
        try {
            // get() throws again here what addRun() threw in its thread.
            EXPECT_EQ(write.get(), Stored::added);
            EXPECT_NE(run.name, "Doomed");
            EXPECT_TRUE(findRun(*db, run.id)) << "reported stored, yet missing";
            ++stored;
        } catch (const StoreUnavailable &) {
            EXPECT_FALSE(findRun(*db, run.id)) << "reported failed, yet kept";
        }
    }
    // The total follows the same rule: a write rolled back must leave no trace in the kept count
    // of waiting runs.
    EXPECT_EQ(jobsWaiting(*db, 1000), stored);
    // A failed transaction must not stop later writes from being taken.
    EXPECT_EQ(addRun(*db, openRun(input(200))), Stored::added) << "the writer goes on";
}
