/*
 * Carries out each operation on runs, boards, games and check jobs as one or more statements from
 * sql.h, and turns the returned rows into the types of store.h. Statements pass through execute,
 * which writes in the states' words before Database::run. No transaction spans two statements, so
 * another server or worker may act between them: a change that depends on what was read names it
 * in its parameters (the earlier recording, the lease), and the count of changed rows tells
 * whether it still held. makeTables must have run before runs are stored; a Job from claimJob goes
 * on to finishJob or returnJob.
 */
#include "store.h"

#include "sql.h"
#include "tokens.h"

#include <nlohmann/json.hpp>

namespace server {
namespace {

// `text` with every `word` in it replaced by `with`.
std::string replaced(std::string text, const std::string &word, const std::string &with) {
    // The search goes on after the text just put in, so a `with` that contains `word` is not
    // replaced again without end. `word` must not be empty, as an empty one is found everywhere.
    for (std::size_t at = text.find(word); at != std::string::npos;
         at = text.find(word, at + with.size()))
        text.replace(at, word.size(), with);
    return text;
}

// NULL reads as 0, so a caller that must tell the two apart tests the column first, as findRun
// does for score and level. Text that does not begin with a number throws.
std::int64_t number(const std::optional<std::string> &text) {
    return text ? std::stoll(*text) : 0;
}

std::string text(const std::optional<std::string> &value) {
    return value.value_or("");
}

// An empty text is kept as NULL; readWord takes both as nothing, and text() turns NULL back into
// "".
Param nullable(const std::string &text) {
    return text.empty() ? Param(std::monostate()) : Param(text);
}

template <typename Word> Param nullable(const std::optional<Word> &word) {
    return word ? Param(std::string(server::text(*word))) : Param();
}

Param word(RunState state) {
    return std::string(server::text(state));
}

// What the run's note column keeps of an outcome.
Param noteColumn(const Outcome &outcome) {
    // A Note wins over the detail text; with neither, the column is NULL.
    return outcome.note ? nullable(outcome.note) : nullable(outcome.detail);
}

// The word in `column` read back with `read`: nothing for NULL or ""; any other text is a
// damaged record.
template <typename Read>
auto readWord(Read read, const std::optional<std::string> &column) -> decltype(read("")) {
    if (!column || column->empty()) return std::nullopt;
    auto value = read(*column);
    if (!value) throw std::runtime_error("the database holds an unknown word: " + *column);
    return value;
}

// For columns that no run may lack: here NULL and "" throw too, where readWord gives nothing.
template <typename Read> auto mustRead(Read read, const std::optional<std::string> &column) {
    auto value = readWord(read, column);
    if (!value) throw std::runtime_error("the database lacks a run's state or board");
    return *value;
}

// The statement with the states' words written in: sql.h names them 'QUEUED', 'CHECKING' and
// 'COUNTED', so that each word is written only in words.cpp.
std::string withStates(std::string statement) {
    // The quotes are part of each token, so the same letters inside a longer name are left alone.
    // Other states have no token and are bound as parameters, as refuseCopy does.
    const std::pair<RunState, const char *> tokens[] = {{RunState::queued, "'QUEUED'"},
                                                        {RunState::checking, "'CHECKING'"},
                                                        {RunState::counted, "'COUNTED'"}};
    for (const auto &[state, token] : tokens)
        statement =
            replaced(std::move(statement), token, "'" + std::string(server::text(state)) + "'");
    return statement;
}

// The caller fills in the other placeholders (SEQ, KEYS, LOCK) first. Values are bound, not
// written into the text: the PostgreSQL back end keeps a prepared statement for each distinct
// text.
std::vector<Row> execute(Database &db, const std::string &statement,
                         const std::vector<Param> &params, std::int64_t *changed = nullptr) {
    return db.run(withStates(statement), params, changed);
}

// Reads the first column of the first row; no row, or NULL there, counts as 0.
std::int64_t count(Database &db, const char *statement, const std::vector<Param> &params) {
    std::vector<Row> rows = execute(db, statement, params);
    return rows.empty() ? 0 : number(rows[0][0]);
}

// Makes the counts of runs per score, with the trigger that keeps them, and fills them from the
// runs counted before, once.
void makeScores(Database &db) {
    if (db.postgres()) {
        if (count(db, sql::hasScoresPostgres, {}) == 0) execute(db, sql::makeScoresPostgres, {});
        if (count(db, sql::hasNotifyPostgres, {}) == 0) execute(db, sql::makeNotifyPostgres, {});
        return;
    }
    // Asked before the table is made, as afterwards it could not tell a new table from one that
    // was there.
    bool made = count(db, sql::hasScores, {}) != 0;
    execute(db, replaced(sql::makeScores, "NOROWID", "WITHOUT ROWID"), {});
    if (made) return;
    // The trigger comes before the fill: in the other order, a run counted between the two would
    // reach neither.
    execute(db, sql::makeScoresTrigger, {});
    execute(db, sql::fillScores, {});
    execute(db, sql::recountScores, {}); // a score whose every run left while it was being filled
}

// Makes the counts of runs waiting, with the triggers that keep them, and fills them from the
// runs waiting before: PostgreSQL once, SQLite at every start (a few reads of the queue), so
// that a start stopped between the triggers and the fill still ends right.
void makeWaiting(Database &db) {
    if (db.postgres()) {
        if (count(db, sql::hasWaitingPostgres, {}) == 0) execute(db, sql::makeWaitingPostgres, {});
        return;
    }
    execute(db, sql::makeWaiting, {});
    execute(db, sql::makeWaitingFrom, {});
    for (std::int64_t slot = 0; slot < 16; ++slot) execute(db, sql::makeWaitingSlot, {slot});
    for (const char *trigger : sql::makeWaitingTriggers) execute(db, trigger, {});
    // The fills run again at every SQLite start, over counts already there, so they must set the
    // counts and not add to them, or the second start would double them.
    execute(db, sql::fillWaiting, {});
    for (const char *fill : sql::fillWaitingFrom) execute(db, fill, {});
}

// Adds the column to a table made before it, unless it is there already.
void addColumn(Database &db, const std::string &table, const char *column) {
    // A table or column name cannot be bound as a parameter, so both are joined into the text;
    // they must come from constants, never from a request.
    if (db.postgres()) {
        execute(db, "ALTER TABLE " + table + " ADD COLUMN IF NOT EXISTS " + column, {});
        return;
    }
    try {
        execute(db, "ALTER TABLE " + table + " ADD COLUMN " + column, {});
    } catch (const StoreUnavailable &) {
        // StoreUnavailable is itself a std::exception, so it is caught first: a busy database
        // would otherwise pass for a column that is there already.
        throw;
    } catch (const std::exception &) {
        // SQLite has no IF NOT EXISTS here: the column is there already.
    }
}

// Both board statements must select id, name, score, level and arrival time in this order, as
// columns are read by position.
std::vector<BoardEntry> boardEntries(const std::vector<Row> &rows) {
    std::vector<BoardEntry> entries;
    for (const Row &row : rows)
        entries.push_back(
            {text(row[0]), text(row[1]), number(row[2]), int(number(row[3])), number(row[4])});
    return entries;
}

} // namespace

// Runs at every open, and openPostgres starts it again from the top after a failure, so each step
// must accept what an earlier pass has made.
void makeTables(Database &db) {
    bool pg = db.postgres();
    // The key numbers runs as they are stored, which later breaks ties. AUTOINCREMENT keeps SQLite
    // from giving a deleted run's number to a new one.
    execute(db,
            replaced(sql::makeRuns, "SEQ",
                     pg ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT"),
            {});
    execute(db, sql::makeBoardIndex, {});
    execute(db, sql::makeQueueIndex, {});
    makeScores(db);
    for (const char *column : sql::addedColumns) addColumn(db, "runs", column);
    // An index over an added column can be made only once the loop above has brought an older
    // table up to date.
    execute(db, sql::makeExtensionIndex, {});
    execute(db, sql::makeTurnIndex, {});
    execute(db, sql::makeAddressIndex, {});
    execute(db, sql::makeGames, {});
    addColumn(db, "games", sql::gamesScheme);
    execute(db, sql::makeGameRunIndex, {});
    makeWaiting(db);
}

// Claims first and then reads who holds the game, so that racing runs agree on one holder. If run
// A holds K and run B brings K and L, B's claim changes nothing, "A" is returned and L is not
// claimed. `keys` must not be empty.
std::string claimGames(Database &db, const std::string &runId,
                       const std::vector<std::string> &keys) {
    const std::int64_t scheme = gameKeyScheme;
    execute(db, sql::claimGame, {keys.front(), runId, scheme});
    std::vector<Row> holder = execute(db, sql::gameHolder, {keys.front()});
    if (holder.empty()) throw std::runtime_error("a game's holder went missing");
    if (text(holder[0][0]) != runId) return text(holder[0][0]);
    if (keys.size() > 1) {
        std::vector<std::string> others(keys.begin() + 1, keys.end());
        // The keys travel as one JSON parameter, so the statement's text is the same for any
        // number of them: with keys a, b and c, a is claimed above and ["b","c"] is bound here.
        // Either back end's subquery yields a column `key` under the alias k.
        execute(db,
                replaced(sql::claimFreeGames, "KEYS",
                         db.postgres() ? "(SELECT json_array_elements_text($1::json) AS key) k"
                                       : "(SELECT value AS key FROM json_each($1)) k"),
                {nlohmann::json(others).dump(), runId, scheme});
    }
    return "";
}

// A caller walks on by passing the last entry's seq as the next `afterSeq`, which moves past a run
// even when it still holds no game.
std::vector<CountedRecording> countedToKey(Database &db, std::int64_t afterSeq, int limit) {
    std::vector<CountedRecording> runs;
    for (const Row &row :
         execute(db, sql::countedToKey, {afterSeq, limit, std::int64_t(gameKeyScheme)}))
        runs.push_back({number(row[0]), text(row[1]), text(row[2])});
    return runs;
}

void forgetEarlierGames(Database &db, const std::string &runId) {
    execute(db, sql::forgetEarlierGames, {runId, std::int64_t(gameKeyScheme)});
}

// The id of the first run goes into the note, where RunRecord expects it for a copy.
void refuseCopy(Database &db, const std::string &runId, const std::string &first) {
    execute(db, sql::refuseCopy,
            {runId, word(RunState::refused), std::string(text(Reason::copy)), first});
}

bool retireDatabaseKey(Database &db, const std::string &key) {
    std::vector<Row> rows;
    try {
        rows = execute(db, sql::readKey, {});
    } catch (const StoreUnavailable &) {
        // A database that cannot answer does not show that the table is gone, so this must not end
        // as true.
        throw;
    } catch (const std::exception &) {
        return true; // no such table: the key was never kept here, or is gone already
    }
    // The comparison comes before the drop: another key found here may be the only copy of it. A
    // table without rows is dropped.
    if (!rows.empty() && text(rows[0][0]) != key) return false;
    execute(db, sql::dropKey, {});
    return true;
}

// A token hashed twice would no longer match its session, so readClearTokens must return only
// tokens still in clear.
void forgetClearTokens(Database &db, const std::string &key) {
    for (const Row &row : execute(db, sql::readClearTokens, {}))
        execute(db, sql::hashToken, {number(row[0]), tokenHash(key, text(row[1]))});
}

Stored addRun(Database &db, const NewRun &run) {
    std::int64_t changed = 0;
    // A run that is not timed has no session, so its seed and issue time are stored as NULL and
    // not as 0.
    execute(db, sql::insertRun,
            {run.id, text(run.board), std::int64_t(run.timed), nullable(run.tokenHash),
             run.timed ? Param(run.seed) : Param(), run.timed ? Param(run.issuedMs) : Param(),
             run.arrivedMs, run.name, run.recording, word(run.state), nullable(run.reason),
             nullable(run.version), nullable(run.note), nullable(run.address), run.turn},
            &changed);
    // An insert for an id already there changes no row. That also covers a PostgreSQL insert
    // repeated after its answer was lost: the loop below finds the same bytes and returns same.
    if (changed == 1) return Stored::added;
    // The run is there already: the same bytes, or a later recording of its session. Another
    // submission may change it meanwhile, so each change names the recording it follows.
    for (;;) {
        std::vector<Row> rows = execute(db, sql::readRecordings, {run.id});
        // Reported as unavailable because a new attempt by the client can succeed.
        if (rows.empty()) throw StoreUnavailable("a run went missing while being replaced");
        std::string earlier = text(rows[0][0]);
        std::optional<std::string> waiting = rows[0][1];
        // Tested before name and timing, so sending the same bytes again is same even under
        // another name.
        if (earlier == run.recording || waiting == run.recording) return Stored::same;
        // With a recording already waiting, the new one must extend that one; extending only the
        // counted recording is a conflict.
        const std::string &latest = waiting ? *waiting : earlier;
        if (!run.timed || !extendsRecording(latest, run.recording)) return Stored::conflict;
        if (mustRead(readRunState, rows[0][2]) == RunState::counted) {
            if (text(rows[0][3]) != run.name) {
                execute(db, sql::refuseRenamed,
                        {run.id, std::string(server::text(Reason::otherName))});
                return Stored::renamed;
            }
            // The counted result stands while the later recording waits. Suppose two submissions
            // both read `latest` as A and one is written first: the other still names A, changes
            // no row, and goes round again to be judged against the new recording.
            execute(db, sql::extendCounted,
                    {run.id, run.recording, run.arrivedMs, run.name, latest, run.turn}, &changed);
            if (changed == 1) return Stored::extended;
            continue;
        }
        execute(db, sql::replaceRecording,
                {run.id, run.recording, run.arrivedMs, run.name, text(run.board), earlier},
                &changed);
        if (changed == 1) return Stored::replaced;
    }
}

std::optional<RunRecord> findRun(Database &db, const std::string &id) {
    std::vector<Row> rows = execute(db, sql::readRun, {id});
    if (rows.empty()) return std::nullopt;
    const Row &row = rows[0];
    RunRecord run;
    run.id = text(row[0]);
    run.seq = number(row[1]);
    run.board = mustRead(readBoardName, row[2]);
    run.state = mustRead(readRunState, row[3]);
    run.reason = readWord(readReason, row[6]);
    run.note = text(row[7]);
    run.name = text(row[8]);
    run.arrivedMs = number(row[9]);
    run.extState = readWord(readRunState, row[10]);
    run.extReason = readWord(readExtensionRefusal, row[11]);
    // Tested for NULL first, so that a run without a score differs from one that scored 0.
    if (row[4]) run.score = number(row[4]);
    if (row[5]) run.level = int(number(row[5]));
    return run;
}

std::optional<std::string> findRecording(Database &db, const std::string &id) {
    std::vector<Row> rows = execute(db, sql::readRecording, {id});
    if (rows.empty()) return std::nullopt;
    return text(rows[0][0]);
}

// With scores 90, 80, 80 and 70, one run is above either 80, giving place 2, and three are above
// the 70, giving place 4.
std::int64_t placeOf(Database &db, const RunRecord &run) {
    return 1 + count(db, sql::countAbove, {text(run.board), run.score.value_or(0)});
}

std::vector<std::int64_t> placesOnPage(Database &db, const BoardName &board,
                                       const std::vector<BoardEntry> &entries) {
    std::vector<std::int64_t> places;
    if (entries.empty()) return places;
    std::int64_t top = entries.front().score;
    // Only the first entry's place is counted in full; the loop derives the rest, so `scores` must
    // hold the top score too and run from high to low. With 90 once, 80 twice and 70 once, the
    // places are 1, 1+1=2, 2 again, and 2+2=4. Using the board's counts, not the page's entries,
    // keeps this right when a page starts amid tied runs.
    std::int64_t place = 1 + count(db, sql::countAbove, {text(board), top});
    // Each lower score's place is the one above it and the runs of every score in between.
    std::vector<Row> scores =
        execute(db, sql::scoresBetween, {text(board), top, entries.back().score});
    std::size_t next = 0;
    for (const BoardEntry &entry : entries) {
        for (; next < scores.size() && number(scores[next][0]) > entry.score; ++next)
            place += number(scores[next][1]);
        places.push_back(place);
    }
    return places;
}

std::vector<BoardEntry> readBoard(Database &db, const BoardName &board, int limit, int offset) {
    return boardEntries(
        execute(db, sql::readBoard, {text(board), std::int64_t(limit), std::int64_t(offset)}));
}

// The page starts from a score and seq, not an offset, so runs that join the board above do not
// shift it.
std::vector<BoardEntry> readBoardAfter(Database &db, const RunRecord &after, int limit) {
    return boardEntries(
        execute(db, sql::readBoardAfter,
                {text(after.board), after.score.value_or(0), after.seq, std::int64_t(limit)}));
}

std::int64_t jobsWaiting(Database &db, std::int64_t atMost) {
    return std::min(count(db, sql::countWaiting, {}), atMost);
}

// `address` must be the same keyed hash that NewRun::address carries.
std::int64_t jobsWaitingFrom(Database &db, const std::string &address, std::int64_t atMost) {
    return std::min(count(db, sql::countWaitingFrom, {address}), atMost);
}

std::optional<Job> claimJob(Database &db, const std::string &worker, std::int64_t nowMs,
                            std::int64_t leaseMs) {
    // The random part gives each claim its own lease: if a worker's lease runs out and it claims
    // the same job again, a result under the old lease is still turned away.
    std::string lease = worker + " " + randomHex(8);
    // On PostgreSQL, workers claiming at once pass over a row that another has locked instead of
    // waiting for it. SQLite has no such clause, so the placeholder becomes empty.
    const char *lock = db.postgres() ? "FOR UPDATE SKIP LOCKED" : "";
    // New runs and counted sessions' later recordings in one order of turns; the other kind
    // when another worker took the first meanwhile.
    std::vector<bool> kinds;
    for (const Row &row : execute(db, sql::nextTurns, {nowMs}))
        kinds.push_back(number(row[0]) != 0);
    for (bool extension : kinds) {
        std::string statement =
            replaced(extension ? sql::claimExtension : sql::claimJob, "LOCK", lock);
        // `nowMs + leaseMs` is when the new lease ends, and `nowMs` is what older leases are
        // measured against: claimed at 1000 for 60000, a job is held until 61000.
        std::vector<Row> rows = execute(db, statement, {lease, nowMs + leaseMs, nowMs});
        if (rows.empty()) continue;
        const Row &row = rows[0];
        Job job{text(row[0]), text(row[1]), text(row[2]), {}, extension};
        job.facts = {number(row[3]) != 0,
                     mustRead(readBoardName, row[4]),
                     std::uint32_t(number(row[5])),
                     number(row[6]),
                     number(row[7]),
                     readWord(readNote, row[8])};
        return job;
    }
    return std::nullopt;
}

bool finishJob(Database &db, const Job &job, const Outcome &outcome, const std::string &worker,
               std::int64_t nowMs) {
    std::int64_t changed = 0;
    bool counted = outcome.state == RunState::counted;
    if (job.extension) {
        // A refusal leaves the counted run's score as it is and records only why.
        std::optional<ExtensionRefusal> refusal = extensionRefusal(outcome, job.facts);
        if (!refusal)
            execute(db, sql::finishExtension,
                    {job.id, job.lease, outcome.score, std::int64_t(outcome.level),
                     noteColumn(outcome), outcome.frames, nullable(outcome.version), worker, nowMs},
                    &changed);
        else
            execute(db, sql::keepCounted,
                    {job.id, job.lease, std::string(text(*refusal)), worker, nowMs}, &changed);
        // True means the outcome was written, which includes a refused extension.
        return changed == 1;
    }
    // Only a counted outcome writes a score and level; otherwise both are NULL, which findRun
    // reads as absent. The board comes from the outcome, not from the job's facts.
    execute(db, sql::finishJob,
            {job.id, job.lease, word(outcome.state), text(outcome.board),
             counted ? Param(outcome.score) : Param(),
             counted ? Param(std::int64_t(outcome.level)) : Param(), nullable(outcome.reason),
             noteColumn(outcome), outcome.frames, nullable(outcome.version), worker, nowMs},
            &changed);
    return changed == 1;
}

// The lease is bound here too, so that a job another worker has since claimed is not taken from
// it.
void returnJob(Database &db, const Job &job) {
    execute(db, job.extension ? sql::returnExtension : sql::returnJob, {job.id, job.lease});
}

} // namespace server
