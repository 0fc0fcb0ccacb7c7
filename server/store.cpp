#include "store.h"

#include "sql.h"
#include "tokens.h"

#include <nlohmann/json.hpp>

namespace server {
namespace {

// `text` with every `word` in it replaced by `with`.
std::string replaced(std::string text, const std::string &word, const std::string &with) {
    for (std::size_t at = text.find(word); at != std::string::npos;
         at = text.find(word, at + with.size()))
        text.replace(at, word.size(), with);
    return text;
}

std::int64_t number(const std::optional<std::string> &text) {
    return text ? std::stoll(*text) : 0;
}

std::string text(const std::optional<std::string> &value) {
    return value.value_or("");
}

Param nullable(const std::string &text) {
    return text.empty() ? Param(std::monostate()) : Param(text);
}

std::int64_t count(Database &db, const char *statement, const std::vector<Param> &params) {
    std::vector<Row> rows = db.run(statement, params);
    return rows.empty() ? 0 : number(rows[0][0]);
}

// Makes the counts of runs per score, with the trigger that keeps them, and fills them from the
// runs counted before, once.
void makeScores(Database &db) {
    if (db.postgres()) {
        if (count(db, sql::hasScoresPostgres, {}) == 0) db.run(sql::makeScoresPostgres, {});
        return;
    }
    bool made = count(db, sql::hasScores, {}) != 0;
    db.run(replaced(sql::makeScores, "NOROWID", "WITHOUT ROWID"), {});
    if (made) return;
    db.run(sql::makeScoresTrigger, {});
    db.run(sql::fillScores, {});
    db.run(sql::recountScores, {}); // a score whose every run left while it was being filled
}

std::vector<BoardEntry> boardEntries(const std::vector<Row> &rows) {
    std::vector<BoardEntry> entries;
    for (const Row &row : rows)
        entries.push_back(
            {text(row[0]), text(row[1]), number(row[2]), int(number(row[3])), number(row[4])});
    return entries;
}

} // namespace

void makeTables(Database &db) {
    bool pg = db.postgres();
    db.run(replaced(sql::makeRuns, "SEQ",
                    pg ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT"),
           {});
    db.run(sql::makeBoardIndex, {});
    db.run(sql::makeQueueIndex, {});
    makeScores(db);
    for (const char *column : sql::addedColumns) {
        if (pg) {
            db.run(std::string("ALTER TABLE runs ADD COLUMN IF NOT EXISTS ") + column, {});
            continue;
        }
        try {
            db.run(std::string("ALTER TABLE runs ADD COLUMN ") + column, {});
        } catch (const StoreUnavailable &) {
            throw;
        } catch (const std::exception &) {
            // SQLite has no IF NOT EXISTS here: the column is there already.
        }
    }
    db.run(sql::makeExtensionIndex, {});
    db.run(sql::makeTurnIndex, {});
    db.run(sql::makeAddressIndex, {});
    db.run(sql::makeGames, {});
}

std::string claimGames(Database &db, const std::string &runId,
                       const std::vector<std::string> &keys) {
    std::string list = nlohmann::json(keys).dump();
    auto statement = [&](const char *sql) {
        return replaced(sql, "KEYS",
                        db.postgres() ? "(SELECT json_array_elements_text($1::json) AS key) k"
                                      : "(SELECT value AS key FROM json_each($1)) k");
    };
    std::vector<Row> taken;
    try {
        taken = db.run(statement(sql::claimGames), {list, runId});
    } catch (const StoreUnavailable &) {
        throw;
    } catch (const std::exception &) {
        // Another run claimed one of them at the same moment: it holds it now.
    }
    std::vector<Row> owner = db.run(statement(sql::gameOwners), {list, runId});
    if (owner.empty()) return "";
    // A copy: what this run took meanwhile goes back, so that it holds nothing it lost.
    std::vector<std::string> took;
    for (const Row &row : taken) took.push_back(text(row[0]));
    if (!took.empty()) db.run(statement(sql::releaseGames), {nlohmann::json(took).dump(), runId});
    return text(owner[0][0]);
}

bool retireDatabaseKey(Database &db, const std::string &key) {
    std::vector<Row> rows;
    try {
        rows = db.run(sql::readKey, {});
    } catch (const StoreUnavailable &) {
        throw;
    } catch (const std::exception &) {
        return true; // no such table: the key was never kept here, or is gone already
    }
    if (!rows.empty() && text(rows[0][0]) != key) return false;
    db.run(sql::dropKey, {});
    return true;
}

void forgetClearTokens(Database &db, const std::string &key) {
    for (const Row &row : db.run(sql::readClearTokens, {}))
        db.run(sql::hashToken, {number(row[0]), tokenHash(key, text(row[1]))});
}

Stored addRun(Database &db, const NewRun &run) {
    std::int64_t changed = 0;
    db.run(sql::insertRun,
           {run.id, run.board, std::int64_t(run.timed), nullable(run.tokenHash),
            run.timed ? Param(run.seed) : Param(), run.timed ? Param(run.issuedMs) : Param(),
            run.arrivedMs, run.name, run.recording, run.state, nullable(run.reason),
            nullable(run.version), nullable(run.note), nullable(run.address)},
           &changed);
    if (changed == 1) return Stored::added;
    // The run is there already: the same bytes, or a later recording of its session. Another
    // submission may change it meanwhile, so each change names the recording it follows.
    for (;;) {
        std::vector<Row> rows = db.run(sql::readRecordings, {run.id});
        if (rows.empty()) throw StoreUnavailable("a run went missing while being replaced");
        std::string earlier = text(rows[0][0]);
        std::optional<std::string> waiting = rows[0][1];
        if (earlier == run.recording || waiting == run.recording) return Stored::same;
        const std::string &latest = waiting ? *waiting : earlier;
        if (!run.timed || !extendsRecording(latest, run.recording)) return Stored::conflict;
        if (text(rows[0][2]) == "counted") {
            db.run(sql::extendCounted, {run.id, run.recording, run.arrivedMs, run.name, latest},
                   &changed);
            if (changed == 1) return Stored::extended;
            continue;
        }
        db.run(sql::replaceRecording,
               {run.id, run.recording, run.arrivedMs, run.name, run.board, earlier}, &changed);
        if (changed == 1) return Stored::replaced;
    }
}

std::optional<RunRecord> findRun(Database &db, const std::string &id) {
    std::vector<Row> rows = db.run(sql::readRun, {id});
    if (rows.empty()) return std::nullopt;
    const Row &row = rows[0];
    RunRecord run{text(row[0]), number(row[1]), text(row[2]),  text(row[3]),
                  {},           {},             text(row[6]),  text(row[7]),
                  text(row[8]), number(row[9]), text(row[10]), text(row[11])};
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
    return 1 + count(db, sql::countAbove, {run.board, run.score.value_or(0), run.seq});
}

std::vector<BoardEntry> readBoard(Database &db, const std::string &board, int limit, int offset) {
    return boardEntries(db.run(sql::readBoard, {board, std::int64_t(limit), std::int64_t(offset)}));
}

std::vector<BoardEntry> readBoardAfter(Database &db, const RunRecord &after, int limit) {
    return boardEntries(db.run(sql::readBoardAfter, {after.board, after.score.value_or(0),
                                                     after.seq, std::int64_t(limit)}));
}

std::int64_t jobsWaiting(Database &db) {
    return count(db, sql::countWaiting, {});
}

std::int64_t jobsWaitingFrom(Database &db, const std::string &address) {
    return count(db, sql::countWaitingFrom, {address});
}

std::optional<Job> claimJob(Database &db, const std::string &worker, std::int64_t nowMs,
                            std::int64_t leaseMs) {
    std::string lease = worker + " " + randomHex(8);
    const char *lock = db.postgres() ? "FOR UPDATE SKIP LOCKED" : "";
    // New runs first, then counted sessions' later recordings.
    for (bool extension : {false, true}) {
        std::string statement = replaced(extension ? sql::claimExtension : sql::claimJob, "LOCK", lock);
        std::vector<Row> rows = db.run(statement, {lease, nowMs + leaseMs, nowMs});
        if (rows.empty()) continue;
        const Row &row = rows[0];
        Job job{text(row[0]), text(row[1]), text(row[2]), {}, extension};
        job.facts = {number(row[3]) != 0, text(row[4]), std::uint32_t(number(row[5])),
                     number(row[6]),      number(row[7]), text(row[8])};
        return job;
    }
    return std::nullopt;
}

bool finishJob(Database &db, const Job &job, const Outcome &outcome, const std::string &worker,
               std::int64_t nowMs) {
    std::int64_t changed = 0;
    bool counted = outcome.state == "counted";
    if (job.extension) {
        std::string refusal = extensionRefusal(outcome, job.facts);
        if (refusal.empty())
            db.run(sql::finishExtension,
                   {job.id, job.lease, outcome.score, std::int64_t(outcome.level),
                    nullable(outcome.note), outcome.frames, nullable(outcome.version), worker,
                    nowMs},
                   &changed);
        else
            db.run(sql::keepCounted, {job.id, job.lease, refusal, worker, nowMs}, &changed);
        return changed == 1;
    }
    db.run(sql::finishJob,
           {job.id, job.lease, outcome.state, outcome.board,
            counted ? Param(outcome.score) : Param(),
            counted ? Param(std::int64_t(outcome.level)) : Param(), nullable(outcome.reason),
            nullable(outcome.note), outcome.frames, nullable(outcome.version), worker, nowMs},
           &changed);
    return changed == 1;
}

void returnJob(Database &db, const Job &job) {
    db.run(job.extension ? sql::returnExtension : sql::returnJob, {job.id, job.lease});
}

} // namespace server
