// Every SQL statement of the board, with $N parameters (SQLite gets ?N). Values from outside
// are only ever bound, never written into these texts. A run's state is written 'QUEUED',
// 'CHECKING' or 'COUNTED', and the store writes in its word (words.h) before a statement is
// run.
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
// Columns added to boards made before them. A counted session's later recording waits in the
// ext_ columns while it is checked, so that the counted run stays as it is until its
// extension counts on the same board. Runs are checked in turns: a submitter's run waits
// behind the ones it sent before, not behind everyone's.
inline constexpr const char *addedColumns[] = {
    "ext_recording TEXT",
    "ext_arrived_ms BIGINT",
    "ext_name TEXT",
    "ext_state TEXT",                      // queued or checking while an extension is checked
    "ext_reason TEXT",                     // why the last extension left the counted run as it was
    "address TEXT",                        // the submitter's address group, as a keyed hash
    "turn BIGINT NOT NULL DEFAULT 0",      // the submitter's runs waiting when it arrived
    "ext_turn BIGINT NOT NULL DEFAULT 0"}; // ... and when the waiting extension arrived
inline constexpr const char *makeTurnIndex =
    "CREATE INDEX IF NOT EXISTS runs_turns ON runs (state, turn, seq)";
inline constexpr const char *makeAddressIndex =
    "CREATE INDEX IF NOT EXISTS runs_address ON runs (address, state)";
// The runs waiting from one address, kept as the runs waiting in all are (below): counting
// them at each submission costs the whole queue once PostgreSQL's statistics, taken while the
// queue was empty, send the count through the queue's index.
inline constexpr const char *countWaitingFrom =
    "SELECT COALESCE((SELECT runs FROM waiting_from WHERE address = $1), 0)";
// Every game a counted run holds, by its key: a game counts once, wherever it is sent. The
// scheme is that of the checker's keys (gameKeyScheme), so that a server keys anew the runs
// held under an earlier one. KEYS is the JSON array $1 of keys as rows of one column, key.
inline constexpr const char *makeGames =
    "CREATE TABLE IF NOT EXISTS games (key TEXT PRIMARY KEY, run_id TEXT NOT NULL)";
inline constexpr const char *gamesScheme = "scheme INTEGER NOT NULL DEFAULT 1";
inline constexpr const char *makeGameRunIndex =
    "CREATE INDEX IF NOT EXISTS games_runs ON games (run_id)";
// Counted runs after seq $1 that hold no game under scheme $3: counted before games were kept,
// or keyed under an earlier scheme.
inline constexpr const char *countedToKey =
    "SELECT seq, id, recording FROM runs r WHERE state = 'COUNTED' AND seq > $1 AND NOT EXISTS ("
    "SELECT 1 FROM games g WHERE g.run_id = r.id AND g.scheme = $3) ORDER BY seq LIMIT $2";
inline constexpr const char *claimGame =
    "INSERT INTO games (key, run_id, scheme) VALUES ($1, $2, $3) ON CONFLICT (key) DO NOTHING";
inline constexpr const char *gameHolder = "SELECT run_id FROM games WHERE key = $1";
// SQLite reads an ON after FROM as a join's unless a WHERE comes between.
inline constexpr const char *claimFreeGames =
    "INSERT INTO games (key, run_id, scheme) SELECT key, $2, $3 FROM KEYS WHERE true "
    "ON CONFLICT (key) DO NOTHING";
inline constexpr const char *forgetEarlierGames =
    "DELETE FROM games WHERE run_id = $1 AND scheme <> $2";
// A counted run found a copy when keyed anew: refused as one, naming the first ($4).
inline constexpr const char *refuseCopy =
    "UPDATE runs SET state = $2, reason = $3, note = $4, score = NULL, level = NULL, "
    "ext_recording = NULL, ext_arrived_ms = NULL, ext_name = NULL, ext_state = NULL, "
    "ext_reason = NULL, lease = NULL, lease_until = NULL WHERE id = $1 AND state = 'COUNTED'";
inline constexpr const char *makeExtensionIndex =
    "CREATE INDEX IF NOT EXISTS runs_extensions ON runs (ext_state, seq)";
inline constexpr const char *makeBoardIndex =
    "CREATE INDEX IF NOT EXISTS runs_board ON runs (board, state, score DESC, seq)";
inline constexpr const char *makeQueueIndex =
    "CREATE INDEX IF NOT EXISTS runs_queue ON runs (state, seq)";

// How many counted runs each board has at each score, so that a run's place is a sum over the
// scores above it, not a count of every run above it. A trigger keeps it in the transaction
// that changes a run's state, score or board, whichever statement does that. NOROWID is
// "WITHOUT ROWID" in SQLite (the rows kept in key order), nothing in PostgreSQL.
inline constexpr const char *makeScores =
    "CREATE TABLE IF NOT EXISTS scores (board TEXT NOT NULL, score BIGINT NOT NULL, "
    "runs BIGINT NOT NULL, PRIMARY KEY (board, score)) NOROWID";
inline constexpr const char *hasScores =
    "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = 'runs_scores'";
inline constexpr const char *makeScoresTrigger =
    "CREATE TRIGGER IF NOT EXISTS runs_scores AFTER UPDATE OF state, score, board ON runs "
    "WHEN OLD.state = 'COUNTED' OR NEW.state = 'COUNTED' BEGIN "
    "UPDATE scores SET runs = runs - 1 "
    "WHERE OLD.state = 'COUNTED' AND board = OLD.board AND score = OLD.score; "
    "INSERT INTO scores (board, score, runs) SELECT NEW.board, NEW.score, 1 "
    "WHERE NEW.state = 'COUNTED' ON CONFLICT (board, score) DO UPDATE SET runs = runs + 1; END";
// Filling it from the runs counted before it: each score's count set from the runs, so that
// two processes filling at once, or a trigger's change meanwhile, still end right (SQLite has
// one writer at a time, so each statement sees every commit before it).
inline constexpr const char *fillScores =
    "INSERT INTO scores (board, score, runs) SELECT board, score, COUNT(*) FROM runs "
    "WHERE state = 'COUNTED' GROUP BY board, score "
    "ON CONFLICT (board, score) DO UPDATE SET runs = excluded.runs";
inline constexpr const char *recountScores =
    "UPDATE scores SET runs = (SELECT COUNT(*) FROM runs WHERE runs.board = scores.board "
    "AND runs.state = 'COUNTED' AND runs.score = scores.score)";
// PostgreSQL makes and fills it in one statement, holding off every write to runs meanwhile,
// so that no change falls between the fill and the trigger; servers starting together wait
// for each other there, and the later ones find it made.
inline constexpr const char *hasScoresPostgres =
    "SELECT COUNT(*) FROM pg_trigger WHERE tgname = 'runs_scores' "
    "AND tgrelid = to_regclass('runs')";
inline constexpr const char *makeScoresPostgres = R"(DO $do$ BEGIN
LOCK TABLE runs IN SHARE ROW EXCLUSIVE MODE;
IF to_regclass('scores') IS NULL THEN
  CREATE TABLE scores (board TEXT NOT NULL, score BIGINT NOT NULL, runs BIGINT NOT NULL,
    PRIMARY KEY (board, score));
END IF;
IF NOT EXISTS (SELECT FROM pg_trigger WHERE tgname = 'runs_scores'
               AND tgrelid = to_regclass('runs')) THEN
  DELETE FROM scores;
  INSERT INTO scores (board, score, runs) SELECT board, score, COUNT(*) FROM runs
    WHERE state = 'COUNTED' GROUP BY board, score;
  CREATE OR REPLACE FUNCTION count_scores() RETURNS trigger LANGUAGE plpgsql AS $fn$ BEGIN
    IF OLD.state = 'COUNTED' THEN
      UPDATE scores SET runs = runs - 1 WHERE board = OLD.board AND score = OLD.score;
    END IF;
    IF NEW.state = 'COUNTED' THEN
      INSERT INTO scores (board, score, runs) VALUES (NEW.board, NEW.score, 1)
        ON CONFLICT (board, score) DO UPDATE SET runs = scores.runs + 1;
    END IF;
    RETURN NULL;
  END $fn$;
  CREATE TRIGGER runs_scores AFTER UPDATE OF state, score, board ON runs FOR EACH ROW
    WHEN (OLD.state = 'COUNTED' OR NEW.state = 'COUNTED') EXECUTE FUNCTION count_scores();
END IF;
END $do$)";
// PostgreSQL tells every server when a counted run changes (LISTEN board_changed), so that
// each keeps its board pages until then without asking the database.
inline constexpr const char *hasNotifyPostgres =
    "SELECT COUNT(*) FROM pg_trigger WHERE tgname = 'runs_changed' "
    "AND tgrelid = to_regclass('runs')";
inline constexpr const char *makeNotifyPostgres = R"(DO $do$ BEGIN
LOCK TABLE runs IN SHARE ROW EXCLUSIVE MODE;
IF NOT EXISTS (SELECT FROM pg_trigger WHERE tgname = 'runs_changed'
               AND tgrelid = to_regclass('runs')) THEN
  CREATE OR REPLACE FUNCTION board_changed() RETURNS trigger LANGUAGE plpgsql AS $fn$ BEGIN
    PERFORM pg_notify('board_changed', '');
    RETURN NULL;
  END $fn$;
  CREATE TRIGGER runs_changed AFTER UPDATE OF state, score, board, name ON runs FOR EACH ROW
    WHEN (OLD.state = 'COUNTED' OR NEW.state = 'COUNTED') EXECUTE FUNCTION board_changed();
END IF;
END $do$)";
inline constexpr const char *listenBoard = "LISTEN board_changed";

// Where the key was kept before it moved to a file of its own.
inline constexpr const char *readKey = "SELECT key FROM board_key WHERE one = 1";
inline constexpr const char *dropKey = "DROP TABLE IF EXISTS board_key";

// Tokens hold dots; their keyed hashes, kept since, are hex.
inline constexpr const char *readClearTokens = "SELECT seq, token FROM runs WHERE token LIKE '%.%'";
inline constexpr const char *hashToken = "UPDATE runs SET token = $2 WHERE seq = $1";

inline constexpr const char *insertRun =
    "INSERT INTO runs (id, board, timed, token, seed, issued_ms, arrived_ms, name, recording, "
    "state, reason, version, note, address, turn) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15) "
    "ON CONFLICT (id) DO NOTHING";
inline constexpr const char *readRecording = "SELECT recording FROM runs WHERE id = $1";
inline constexpr const char *readRecordings =
    "SELECT recording, ext_recording, state, name FROM runs WHERE id = $1";
// A counted session keeps the name it was counted with: a later recording under another is
// refused beside it (unless one is being checked already).
inline constexpr const char *refuseRenamed =
    "UPDATE runs SET ext_reason = $2 WHERE id = $1 AND state = 'COUNTED' AND ext_state IS NULL";
// A session's later recording while its run is not counted: it takes the run's place.
inline constexpr const char *replaceRecording =
    "UPDATE runs SET recording = $2, arrived_ms = $3, name = $4, board = $5, state = 'QUEUED', "
    "score = NULL, level = NULL, reason = NULL, note = NULL, frames = NULL, lease = NULL, "
    "lease_until = NULL, ext_reason = NULL WHERE id = $1 AND recording = $6 "
    "AND state <> 'COUNTED'";
// ... and while it is counted: it waits beside it for its own check.
inline constexpr const char *extendCounted =
    "UPDATE runs SET ext_recording = $2, ext_arrived_ms = $3, ext_name = $4, "
    "ext_state = 'QUEUED', ext_reason = NULL, lease = NULL, lease_until = NULL, ext_turn = $6 "
    "WHERE id = $1 AND state = 'COUNTED' AND COALESCE(ext_recording, recording) = $5";
inline constexpr const char *readRun =
    "SELECT id, seq, board, state, score, level, reason, note, name, arrived_ms, ext_state, "
    "ext_reason FROM runs WHERE id = $1";
// The counted runs above a run of score $2: those at higher scores, summed per score. Tied
// runs share a place, so the runs of its own score are not counted, however many they are.
inline constexpr const char *countAbove =
    "SELECT COALESCE((SELECT SUM(runs) FROM scores WHERE board = $1 AND score > $2), 0)";
// The counted runs at each score from $2 down to above $3, for the places down a page.
inline constexpr const char *scoresBetween =
    "SELECT score, runs FROM scores WHERE board = $1 AND score <= $2 AND score > $3 "
    "AND runs > 0 ORDER BY score DESC";
// A page from the top (small offsets only), and the page after the run of score $2 and seq $3,
// read on runs_board from that run on.
inline constexpr const char *readBoard =
    "SELECT id, name, score, level, arrived_ms FROM runs WHERE board = $1 AND state = 'COUNTED' "
    "ORDER BY score DESC, seq ASC LIMIT $2 OFFSET $3";
inline constexpr const char *readBoardAfter =
    "SELECT id, name, score, level, arrived_ms FROM runs WHERE board = $1 AND state = 'COUNTED' "
    "AND score <= $2 AND (score < $2 OR seq > $3) ORDER BY score DESC, seq ASC LIMIT $4";
// How many runs and extensions wait to be checked (or are being checked), kept by triggers on
// runs in the transaction that changes them, so that a submission reads 16 rows instead of
// counting the queue. A run counts in the slot of its seq modulo 16: submissions at once
// change different rows, and PostgreSQL does not hold them up on one row's lock.
inline constexpr const char *countWaiting = "SELECT COALESCE(SUM(runs), 0) FROM waiting";
inline constexpr const char *makeWaiting =
    "CREATE TABLE IF NOT EXISTS waiting (slot INTEGER PRIMARY KEY, runs BIGINT NOT NULL)";
inline constexpr const char *makeWaitingSlot =
    "INSERT INTO waiting (slot, runs) VALUES ($1, 0) ON CONFLICT (slot) DO NOTHING";
inline constexpr const char *makeWaitingFrom =
    "CREATE TABLE IF NOT EXISTS waiting_from (address TEXT PRIMARY KEY, runs BIGINT NOT NULL)";
inline constexpr const char *makeWaitingTriggers[] = {
    "CREATE TRIGGER IF NOT EXISTS runs_waiting_from_new AFTER INSERT ON runs "
    "WHEN NEW.address IS NOT NULL AND NEW.state IN ('QUEUED', 'CHECKING') BEGIN "
    "INSERT INTO waiting_from (address, runs) VALUES (NEW.address, 1) "
    "ON CONFLICT (address) DO UPDATE SET runs = runs + 1; END",
    "CREATE TRIGGER IF NOT EXISTS runs_waiting_from AFTER UPDATE OF state ON runs "
    "WHEN NEW.address IS NOT NULL AND (CASE WHEN NEW.state IN ('QUEUED', 'CHECKING') THEN 1 "
    "ELSE 0 END) <> (CASE WHEN OLD.state IN ('QUEUED', 'CHECKING') THEN 1 ELSE 0 END) BEGIN "
    "INSERT INTO waiting_from (address, runs) VALUES (NEW.address, "
    "CASE WHEN NEW.state IN ('QUEUED', 'CHECKING') THEN 1 ELSE -1 END) "
    "ON CONFLICT (address) DO UPDATE SET runs = runs + excluded.runs; "
    "DELETE FROM waiting_from WHERE address = NEW.address AND runs <= 0; END",
    "CREATE TRIGGER IF NOT EXISTS runs_waiting_new AFTER INSERT ON runs BEGIN "
    "UPDATE waiting SET runs = runs + "
    "(CASE WHEN NEW.state IN ('QUEUED', 'CHECKING') THEN 1 ELSE 0 END) + "
    "(CASE WHEN NEW.ext_state IN ('QUEUED', 'CHECKING') THEN 1 ELSE 0 END) "
    "WHERE slot = NEW.seq % 16; END",
    "CREATE TRIGGER IF NOT EXISTS runs_waiting AFTER UPDATE OF state, ext_state ON runs BEGIN "
    "UPDATE waiting SET runs = runs + "
    "(CASE WHEN NEW.state IN ('QUEUED', 'CHECKING') THEN 1 ELSE 0 END) + "
    "(CASE WHEN NEW.ext_state IN ('QUEUED', 'CHECKING') THEN 1 ELSE 0 END) - "
    "(CASE WHEN OLD.state IN ('QUEUED', 'CHECKING') THEN 1 ELSE 0 END) - "
    "(CASE WHEN OLD.ext_state IN ('QUEUED', 'CHECKING') THEN 1 ELSE 0 END) "
    "WHERE slot = NEW.seq % 16; END"};
// Filled from the runs once the triggers count every change after it (SQLite: one writer).
inline constexpr const char *fillWaiting =
    "UPDATE waiting SET runs = (SELECT COUNT(*) FROM runs WHERE seq % 16 = waiting.slot AND "
    "state IN ('QUEUED', 'CHECKING')) + (SELECT COUNT(*) FROM runs WHERE seq % 16 = "
    "waiting.slot AND ext_state IN ('QUEUED', 'CHECKING'))";
inline constexpr const char *fillWaitingFrom[] = {
    "DELETE FROM waiting_from",
    "INSERT INTO waiting_from (address, runs) SELECT address, COUNT(*) FROM runs "
    "WHERE address IS NOT NULL AND state IN ('QUEUED', 'CHECKING') GROUP BY address "
    "ON CONFLICT (address) DO UPDATE SET runs = excluded.runs",
    "DELETE FROM waiting_from WHERE runs <= 0"};
// PostgreSQL makes, fills and starts keeping it in one statement, holding off every write to
// runs meanwhile, as for the scores.
inline constexpr const char *hasWaitingPostgres =
    "SELECT COUNT(*) FROM pg_trigger WHERE tgname = 'runs_waiting' "
    "AND tgrelid = to_regclass('runs')";
inline constexpr const char *makeWaitingPostgres = R"(DO $do$ BEGIN
LOCK TABLE runs IN SHARE ROW EXCLUSIVE MODE;
IF to_regclass('waiting') IS NULL THEN
  CREATE TABLE waiting (slot INTEGER PRIMARY KEY, runs BIGINT NOT NULL);
END IF;
IF to_regclass('waiting_from') IS NULL THEN
  CREATE TABLE waiting_from (address TEXT PRIMARY KEY, runs BIGINT NOT NULL);
END IF;
IF NOT EXISTS (SELECT FROM pg_trigger WHERE tgname = 'runs_waiting'
               AND tgrelid = to_regclass('runs')) THEN
  DELETE FROM waiting;
  DELETE FROM waiting_from;
  INSERT INTO waiting_from (address, runs) SELECT address, COUNT(*) FROM runs
    WHERE address IS NOT NULL AND state IN ('QUEUED', 'CHECKING') GROUP BY address;
  INSERT INTO waiting (slot, runs) SELECT slot, 0 FROM generate_series(0, 15) AS slot;
  UPDATE waiting SET runs = (SELECT COUNT(*) FROM runs WHERE seq % 16 = waiting.slot AND
    state IN ('QUEUED', 'CHECKING')) + (SELECT COUNT(*) FROM runs WHERE seq % 16 =
    waiting.slot AND ext_state IN ('QUEUED', 'CHECKING'));
  CREATE OR REPLACE FUNCTION count_waiting() RETURNS trigger LANGUAGE plpgsql AS $fn$
  DECLARE change INTEGER;
  BEGIN
    change := (CASE WHEN NEW.state IN ('QUEUED', 'CHECKING') THEN 1 ELSE 0 END) +
              (CASE WHEN NEW.ext_state IN ('QUEUED', 'CHECKING') THEN 1 ELSE 0 END);
    IF TG_OP = 'UPDATE' THEN
      change := change - (CASE WHEN OLD.state IN ('QUEUED', 'CHECKING') THEN 1 ELSE 0 END) -
                (CASE WHEN OLD.ext_state IN ('QUEUED', 'CHECKING') THEN 1 ELSE 0 END);
    END IF;
    IF change <> 0 THEN
      UPDATE waiting SET runs = runs + change WHERE slot = NEW.seq % 16;
    END IF;
    change := (CASE WHEN NEW.state IN ('QUEUED', 'CHECKING') THEN 1 ELSE 0 END);
    IF TG_OP = 'UPDATE' THEN
      change := change - (CASE WHEN OLD.state IN ('QUEUED', 'CHECKING') THEN 1 ELSE 0 END);
    END IF;
    IF change <> 0 AND NEW.address IS NOT NULL THEN
      INSERT INTO waiting_from (address, runs) VALUES (NEW.address, change)
        ON CONFLICT (address) DO UPDATE SET runs = waiting_from.runs + change;
      DELETE FROM waiting_from WHERE address = NEW.address AND runs <= 0;
    END IF;
    RETURN NULL;
  END $fn$;
  CREATE TRIGGER runs_waiting AFTER INSERT OR UPDATE OF state, ext_state ON runs
    FOR EACH ROW EXECUTE FUNCTION count_waiting();
END IF;
END $do$)";

// Which is checked first, the next new run or the next counted session's later recording
// (0 or 1, its turn, its arrival): each in its turn, by the runs its submitter had waiting
// when it arrived, then by arrival, so that neither kind waits for the other's flood.
inline constexpr const char *nextTurns =
    "SELECT 0, turn, arrived_ms FROM (SELECT turn, arrived_ms FROM runs WHERE state = 'QUEUED' "
    "OR (state = 'CHECKING' AND lease_until < $1) ORDER BY turn, seq LIMIT 1) AS new_run "
    "UNION ALL SELECT 1, ext_turn, ext_arrived_ms FROM (SELECT ext_turn, ext_arrived_ms FROM "
    "runs WHERE ext_state = 'QUEUED' OR (ext_state = 'CHECKING' AND lease_until < $1) "
    "ORDER BY ext_turn, ext_arrived_ms LIMIT 1) AS extension ORDER BY 2, 3";

// LOCK is "FOR UPDATE SKIP LOCKED" in PostgreSQL; SQLite has one writer at a time anyway.
inline constexpr const char *claimJob =
    "UPDATE runs SET state = 'CHECKING', lease = $1, lease_until = $2 WHERE seq = ("
    "SELECT seq FROM runs WHERE state = 'QUEUED' OR (state = 'CHECKING' AND lease_until < $3) "
    "ORDER BY turn, seq LIMIT 1 LOCK) "
    "RETURNING id, lease, recording, timed, board, seed, issued_ms, arrived_ms, note";
inline constexpr const char *claimExtension =
    "UPDATE runs SET ext_state = 'CHECKING', lease = $1, lease_until = $2 WHERE seq = ("
    "SELECT seq FROM runs WHERE ext_state = 'QUEUED' OR (ext_state = 'CHECKING' AND "
    "lease_until < $3) ORDER BY ext_turn, ext_arrived_ms LIMIT 1 LOCK) "
    "RETURNING id, lease, ext_recording, timed, board, seed, issued_ms, ext_arrived_ms, ''";
inline constexpr const char *finishJob =
    "UPDATE runs SET state = $3, board = $4, score = $5, level = $6, reason = $7, note = $8, "
    "frames = $9, version = $10, checked_by = $11, checks = checks + 1, lease = NULL, "
    "lease_until = NULL WHERE id = $1 AND lease = $2 AND state = 'CHECKING' AND lease_until >= $12";
inline constexpr const char *returnJob =
    "UPDATE runs SET state = 'QUEUED', lease = NULL, lease_until = NULL "
    "WHERE id = $1 AND lease = $2 AND state = 'CHECKING'";

// An extension counted on its run's board becomes the run; any other outcome leaves the run
// as it was, with the reason told.
inline constexpr const char *finishExtension =
    "UPDATE runs SET recording = ext_recording, arrived_ms = ext_arrived_ms, name = ext_name, "
    "score = $3, level = $4, note = $5, frames = $6, version = $7, checked_by = $8, "
    "checks = checks + 1, ext_recording = NULL, ext_arrived_ms = NULL, ext_name = NULL, "
    "ext_state = NULL, ext_reason = NULL, lease = NULL, lease_until = NULL "
    "WHERE id = $1 AND lease = $2 AND ext_state = 'CHECKING' AND lease_until >= $9";
inline constexpr const char *keepCounted =
    "UPDATE runs SET ext_recording = NULL, ext_arrived_ms = NULL, ext_name = NULL, "
    "ext_state = NULL, ext_reason = $3, checked_by = $4, checks = checks + 1, lease = NULL, "
    "lease_until = NULL WHERE id = $1 AND lease = $2 AND ext_state = 'CHECKING' "
    "AND lease_until >= $5";
inline constexpr const char *returnExtension =
    "UPDATE runs SET ext_state = 'QUEUED', lease = NULL, lease_until = NULL "
    "WHERE id = $1 AND lease = $2 AND ext_state = 'CHECKING'";

} // namespace server::sql
