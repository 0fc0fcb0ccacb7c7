/*
 * Keeps the runs in one table that is both the scoreboard and the queue of checks. addRun enters a
 * recording or replaces an earlier one of its session; claimJob leases the oldest waiting run to a
 * worker, which ends with finishJob or returnJob. Callers working at once are kept apart by
 * conditional updates and their changed-row counts, not by locks held here. A run whose lease has
 * lapsed can be claimed again, and the former holder's result is then dropped.
 */
#include "store.h"

#include "sql.h"
#include "tokens.h"

namespace server {
namespace {

// Only the first match is replaced, and case matters: in makeRuns the column name "seq" is left
// alone and "SEQ" is filled in.
std::string replaced(std::string text, const std::string &word, const std::string &with) {
    std::size_t at = text.find(word);
    if (at != std::string::npos) text.replace(at, word.size(), with);
    return text;
}

// NULL reads as 0, so a caller that must tell the two apart tests the column first, as findRun
// does.
std::int64_t number(const std::optional<std::string> &text) {
    return text ? std::stoll(*text) : 0;
}

std::string text(const std::optional<std::string> &value) {
    return value.value_or("");
}

// Empty text is stored as NULL, and text() turns it back into "" on reading.
Param nullable(const std::string &text) {
    return text.empty() ? Param(std::monostate()) : Param(text);
}

std::int64_t count(Database &db, const char *statement, const std::vector<Param> &params) {
    std::vector<Row> rows = db.run(statement, params);
    return rows.empty() ? 0 : number(rows[0][0]);
}

} // namespace

void makeTables(Database &db) {
    bool pg = db.postgres();
    // The table has to exist before its indexes. Each statement does nothing when its object is
    // there, so this can run at every start.
    db.run(replaced(sql::makeRuns, "SEQ",
                    pg ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT"),
           {});
    db.run(sql::makeBoardIndex, {});
    db.run(sql::makeQueueIndex, {});
    db.run(sql::makeKey, {});
}

std::string sharedKey(Database &db, const std::string &fresh) {
    db.run(sql::offerKey, {fresh});
    // The stored key is read back because the offer may have lost: a server offering B after A was
    // stored gets A.
    return text(db.run(sql::readKey, {}).at(0).at(0));
}

Stored addRun(Database &db, const NewRun &run) {
    std::int64_t changed = 0;
    db.run(sql::insertRun,
           {run.id, run.board, std::int64_t(run.timed), nullable(run.token),
            run.timed ? Param(run.seed) : Param(), run.timed ? Param(run.issuedMs) : Param(),
            run.arrivedMs, run.name, run.recording, run.state, nullable(run.reason),
            nullable(run.version)},
           &changed);
    if (changed == 1) return Stored::added;
    // The run is there already: the same bytes, or a later recording of its session. Another
    // submission may replace it meanwhile, so the replacement names the recording it replaces.
    for (;;) {
        std::vector<Row> rows = db.run(sql::readRecording, {run.id});
        if (rows.empty()) throw StoreUnavailable("a run went missing while being replaced");
        std::string earlier = text(rows[0][0]);
        if (earlier == run.recording) return Stored::same;
        // An untimed run is never replaced. A timed one must carry on the earlier play; a
        // recording that drops or alters played lines is a conflict.
        if (!run.timed || !extendsRecording(earlier, run.recording)) return Stored::conflict;
        db.run(sql::replaceRecording,
               {run.id, run.recording, run.arrivedMs, run.name, run.board, earlier}, &changed);
        // No change means the recording was swapped after it was read, so the loop reads again and
        // judges against the newer one.
        if (changed == 1) return Stored::replaced;
    }
}

std::optional<RunRecord> findRun(Database &db, const std::string &id) {
    std::vector<Row> rows = db.run(sql::readRun, {id});
    if (rows.empty()) return std::nullopt;
    const Row &row = rows[0];
    // Positions follow the column list of readRun. The two {} are score and level, set below only
    // when the row has them, so an unchecked run does not show a score of 0.
    RunRecord run{text(row[0]), number(row[1]), text(row[2]), text(row[3]), {},
                  {},           text(row[6]),   text(row[7]), text(row[8]), number(row[9])};
    if (row[4]) run.score = number(row[4]);
    if (row[5]) run.level = int(number(row[5]));
    return run;
}

std::optional<std::string> findRecording(Database &db, const std::string &id) {
    std::vector<Row> rows = db.run(sql::readRecording, {id});
    if (rows.empty()) return std::nullopt;
    return text(rows[0][0]);
}

std::int64_t placeOf(Database &db, const RunRecord &run) {
    // The top run has none above it and gets place 1.
    return 1 + count(db, sql::countAbove, {run.board, run.score.value_or(0), run.seq});
}

std::vector<BoardEntry> readBoard(Database &db, const std::string &board, int limit, int offset) {
    std::vector<BoardEntry> entries;
    for (const Row &row :
         db.run(sql::readBoard, {board, std::int64_t(limit), std::int64_t(offset)}))
        entries.push_back(
            {text(row[0]), text(row[1]), number(row[2]), int(number(row[3])), number(row[4])});
    return entries;
}

std::int64_t jobsWaiting(Database &db) {
    return count(db, sql::countWaiting, {});
}

std::optional<Job> claimJob(Database &db, const std::string &worker, std::int64_t nowMs,
                            std::int64_t leaseMs) {
    // The random part makes every claim distinct, even when one worker claims the same run twice,
    // so an old claim cannot finish a newer one.
    std::string lease = worker + " " + randomHex(8);
    std::string statement =
        replaced(sql::claimJob, "LOCK", db.postgres() ? "FOR UPDATE SKIP LOCKED" : "");
    // A lease of 60000 ms taken at 1000 runs to 61000: finishJob still accepts at 61000, and
    // another worker can claim from 61001.
    std::vector<Row> rows = db.run(statement, {lease, nowMs + leaseMs, nowMs});
    if (rows.empty()) return std::nullopt;
    const Row &row = rows[0];
    Job job{text(row[0]), text(row[1]), text(row[2]), {}};
    // An open run has NULL seed and issue time, read here as 0; judge looks at them only for timed
    // runs.
    job.facts = {number(row[3]) != 0, text(row[4]), std::uint32_t(number(row[5])), number(row[6]),
                 number(row[7])};
    return job;
}

bool finishJob(Database &db, const Job &job, const Outcome &outcome, const std::string &worker,
               std::int64_t nowMs) {
    std::int64_t changed = 0;
    // A refused run gets NULL for score and level, not the zeros its outcome holds.
    bool counted = outcome.state == "counted";
    db.run(sql::finishJob,
           {job.id, job.lease, outcome.state, outcome.board,
            counted ? Param(outcome.score) : Param(),
            counted ? Param(std::int64_t(outcome.level)) : Param(), nullable(outcome.reason),
            nullable(outcome.note), outcome.frames, nullable(outcome.version), worker, nowMs},
           &changed);
    // False means the lease was lost or had run out, and nothing was written.
    return changed == 1;
}

void returnJob(Database &db, const Job &job) {
    db.run(sql::returnJob, {job.id, job.lease});
}

} // namespace server
