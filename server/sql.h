// Every SQL statement of the board, with $N parameters (SQLite gets ?N). Values from outside
// are only ever bound, never written into these texts.
#pragma once

namespace server::sql {

// The tables; SEQ is "INTEGER PRIMARY KEY AUTOINCREMENT" in SQLite, "BIGSERIAL PRIMARY KEY"
// in PostgreSQL.
inline constexpr const char *makeRuns = R"(CREATE TABLE IF NOT EXISTS runs (
  seq SEQ,
  id TEXT NOT NULL UNIQUE,
  board TEXT NOT NULL,
  timed INTEGER NOT NULL,
  token TEXT,
  seed BIGINT,
  issued_ms BIGINT,
  arrived_ms BIGINT NOT NULL,
  name TEXT NOT NULL,
  recording TEXT NOT NULL,
  state TEXT NOT NULL,
  score BIGINT,
  level INTEGER,
  reason TEXT,
  note TEXT,
  frames BIGINT,
  version TEXT,
  lease TEXT,
  lease_until BIGINT,
  checked_by TEXT,
  checks INTEGER NOT NULL DEFAULT 0))";
// The columns follow readBoard: board and state are fixed, then score and seq give the order, so a
// page can be read straight from the index.
inline constexpr const char *makeBoardIndex =
    "CREATE INDEX IF NOT EXISTS runs_board ON runs (board, state, score DESC, seq)";
inline constexpr const char *makeQueueIndex =
    "CREATE INDEX IF NOT EXISTS runs_queue ON runs (state, seq)";
// The primary key together with the check allows one row at most, hence one key per database.
inline constexpr const char *makeKey =
    "CREATE TABLE IF NOT EXISTS board_key ("
    "one INTEGER PRIMARY KEY CHECK (one = 1), key TEXT NOT NULL)";

// The first offer wins and later ones change nothing, so servers sharing a database end up with
// the same key.
inline constexpr const char *offerKey =
    "INSERT INTO board_key (one, key) VALUES (1, $1) ON CONFLICT (one) DO NOTHING";
inline constexpr const char *readKey = "SELECT key FROM board_key WHERE one = 1";

// An id already present changes no row; addRun reads that count to tell a new run from a known
// one.
inline constexpr const char *insertRun =
    "INSERT INTO runs (id, board, timed, token, seed, issued_ms, arrived_ms, name, recording, "
    "state, reason, version) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12) "
    "ON CONFLICT (id) DO NOTHING";
inline constexpr const char *readRecording = "SELECT recording FROM runs WHERE id = $1";
// The test on $6 lets the update through only if the recording is still the one the caller read.
// Clearing the lease shuts out a checker still busy with the old recording, and seq stays, so the
// run keeps its rank among equal scores.
inline constexpr const char *replaceRecording =
    "UPDATE runs SET recording = $2, arrived_ms = $3, name = $4, board = $5, state = 'queued', "
    "score = NULL, level = NULL, reason = NULL, note = NULL, frames = NULL, lease = NULL, "
    "lease_until = NULL WHERE id = $1 AND recording = $6";
inline constexpr const char *readRun =
    "SELECT id, seq, board, state, score, level, reason, note, name, arrived_ms "
    "FROM runs WHERE id = $1";
// Ties go to the lower seq: for a run with score 500 and seq 7, a 500 at seq 3 is above it and one
// at seq 9 is not. This must agree with the ORDER BY of readBoard.
inline constexpr const char *countAbove =
    "SELECT COUNT(*) FROM runs WHERE board = $1 AND state = 'counted' "
    "AND (score > $2 OR (score = $2 AND seq < $3))";
inline constexpr const char *readBoard =
    "SELECT id, name, score, level, arrived_ms FROM runs WHERE board = $1 AND state = 'counted' "
    "ORDER BY score DESC, seq ASC LIMIT $2 OFFSET $3";
// Runs being checked count as waiting too.
inline constexpr const char *countWaiting =
    "SELECT COUNT(*) FROM runs WHERE state IN ('queued', 'checking')";

// LOCK is "FOR UPDATE SKIP LOCKED" in PostgreSQL; SQLite has one writer at a time anyway.
inline constexpr const char *claimJob =
    "UPDATE runs SET state = 'checking', lease = $1, lease_until = $2 WHERE seq = ("
    "SELECT seq FROM runs WHERE state = 'queued' OR (state = 'checking' AND lease_until < $3) "
    "ORDER BY seq LIMIT 1 LOCK) "
    "RETURNING id, lease, recording, timed, board, seed, issued_ms, arrived_ms";
// The result is taken only from the holder of the current lease and only until it runs out;
// otherwise no row changes.
inline constexpr const char *finishJob =
    "UPDATE runs SET state = $3, board = $4, score = $5, level = $6, reason = $7, note = $8, "
    "frames = $9, version = $10, checked_by = $11, checks = checks + 1, lease = NULL, "
    "lease_until = NULL WHERE id = $1 AND lease = $2 AND state = 'checking' AND lease_until >= $12";
// No time is tested here: a newer claim would have written another lease, so a match means the run
// is still the caller's.
inline constexpr const char *returnJob =
    "UPDATE runs SET state = 'queued', lease = NULL, lease_until = NULL "
    "WHERE id = $1 AND lease = $2 AND state = 'checking'";

} // namespace server::sql
