// The board's records: runs, their check jobs and the board's key, kept in SQLite or
// PostgreSQL behind one small interface. Every statement is in sql.h.
#pragma once
#include "rules.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace server {

// Thrown when the database cannot answer now (down, busy, restarting): the client gets a 503.
struct StoreUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A bound parameter: NULL, a number or text.
using Param = std::variant<std::monostate, std::int64_t, std::string>;
// A result row, each column as text or NULL.
using Row = std::vector<std::optional<std::string>>;

// One back end: runs one statement with bound parameters and returns once it is committed
// (a write may share its commit with others' writes).
class Database {
  public:
    virtual ~Database() = default;
    // The rows the statement returned; `changed` is set to the rows it changed.
    virtual std::vector<Row> run(const std::string &sql, const std::vector<Param> &params,
                                 std::int64_t *changed = nullptr) = 0;
    // True for PostgreSQL, whose statements differ a little.
    virtual bool postgres() const = 0;
    // A number that moves whenever anyone may have changed the database since it was last
    // asked, when the back end can tell that cheaply; nothing when it cannot.
    virtual std::optional<std::int64_t> changeMark() { return std::nullopt; }
    // The same mark as last known, asking the database nothing: it moves at once with this
    // process's changes, and soon after (milliseconds) with another process's.
    virtual std::optional<std::int64_t> knownChangeMark() { return changeMark(); }
};

// SQLite in the file `path` (WAL, synchronous=FULL, writes committed in groups), its tables
// made when missing.
std::unique_ptr<Database> openSqlite(const std::string &path);
// PostgreSQL at `url` with `connections` connections, its tables made when missing.
std::unique_ptr<Database> openPostgres(const std::string &url, int connections);

// A run as it arrives.
struct NewRun {
    std::string id;
    BoardName board;
    bool timed = false;
    std::string
        tokenHash; // the token's keyed hash (tokenHash): a copy of the database gives no session
    std::int64_t seed = 0;
    std::int64_t issuedMs = 0;
    std::int64_t arrivedMs = 0;
    std::string name;
    std::string recording;
    RunState state = RunState::queued; // or refused, when refused on arrival
    std::optional<Reason> reason;      // for a run refused on arrival
    std::string version;
    std::optional<Note> note; // expired: a timed run sent too late, checked for the open board
    std::string address;      // the submitter's address group as a keyed hash, for its turn
    std::int64_t turn = 0;    // the submitter's runs waiting when it arrived
};

// A run as it stands.
struct RunRecord {
    std::string id;
    std::int64_t seq = 0; // order of arrival, for ties
    BoardName board;
    RunState state = RunState::queued;
    std::optional<std::int64_t> score;
    std::optional<int> level;
    std::optional<Reason> reason;
    std::string note; // as kept: a Note's text, the first run's id for a copy, or the checker's why
    std::string name;
    std::int64_t arrivedMs = 0;
    std::optional<RunState> extState; // the counted session's later recording: queued or checking
    std::optional<ExtensionRefusal> extReason; // why the last one left the counted run as it was
};

// One line of a board.
struct BoardEntry {
    std::string id;
    std::string name;
    std::int64_t score = 0;
    int level = 0;
    std::int64_t arrivedMs = 0;
};

// A claimed check: the run, the lease that lets its result be written, and what it was for.
struct Job {
    std::string id;
    std::string lease;
    std::string recording;
    RunFacts facts;
    bool extension = false; // a counted session's later recording
};

// How a submission was stored.
enum class Stored {
    added,    // a new run
    same,     // these bytes were already this run
    replaced, // a later recording of the same session replaced the run
    extended, // a later recording of a counted session waits beside it for its check
    conflict, // the session's run holds a recording this one does not extend
    renamed,  // a later recording of a counted session under another name: the run stays
};

// Makes the tables when missing.
void makeTables(Database &db);

// Drops the table where boards kept their key before it moved to a file; false (and nothing
// dropped) when it holds another key than `key`.
bool retireDatabaseKey(Database &db, const std::string &key);

// Replaces the tokens that runs stored before their hashes were kept by tokenHash.
void forgetClearTokens(Database &db, const std::string &key);

// A counted run's recording, by its place in arrival order.
struct CountedRecording {
    std::int64_t seq = 0;
    std::string id;
    std::string recording;
};

// Up to `limit` counted runs after `afterSeq`, in arrival order, that hold no game under the
// checker's key scheme (gameKeyScheme): runs counted before the board kept games, or before
// their games were keyed as they are now.
std::vector<CountedRecording> countedToKey(Database &db, std::int64_t afterSeq, int limit);

// Drops the games `runId` holds under earlier key schemes.
void forgetEarlierGames(Database &db, const std::string &runId);

// Makes `runId` the holder of the game it counts, `keys` front, unless another run holds that
// game: "" when it holds it now (and its other games, those no run holds yet), else the id of
// the run that holds it (this one is a copy).
std::string claimGames(Database &db, const std::string &runId,
                       const std::vector<std::string> &keys);

// Refuses the counted run `runId` as a copy of the run `first`.
void refuseCopy(Database &db, const std::string &runId, const std::string &first);

// Stores a submission; a session's later recording replaces the run it extends.
Stored addRun(Database &db, const NewRun &run);

// The run `id`, if there is one.
std::optional<RunRecord> findRun(Database &db, const std::string &id);

// The run's recording, if there is one.
std::optional<std::string> findRecording(Database &db, const std::string &id);

// A counted run's place on its board, from 1: one more than the runs above it, so that tied
// runs share a place (1, 2, 2, 4).
std::int64_t placeOf(Database &db, const RunRecord &run);

// The places of a page of `board`'s entries, read in board order, numbered as placeOf numbers
// them.
std::vector<std::int64_t> placesOnPage(Database &db, const BoardName &board,
                                       const std::vector<BoardEntry> &entries);

// Counted runs of `board`, best first.
std::vector<BoardEntry> readBoard(Database &db, const BoardName &board, int limit, int offset);

// The `limit` counted runs after the counted run `after` on its board, in board order.
std::vector<BoardEntry> readBoardAfter(Database &db, const RunRecord &after, int limit);

// Runs waiting for a check or being checked, up to `atMost`: in all, and those from one
// address (an extension waiting counts in all only). Both are kept as runs change, not
// counted.
std::int64_t jobsWaiting(Database &db, std::int64_t atMost);
std::int64_t jobsWaitingFrom(Database &db, const std::string &address, std::int64_t atMost);

// Claims the oldest job nobody holds (or whose lease ran out) for `leaseMs`.
std::optional<Job> claimJob(Database &db, const std::string &worker, std::int64_t nowMs,
                            std::int64_t leaseMs);

// Writes a check's outcome when the lease still holds; false when it was lost meanwhile.
bool finishJob(Database &db, const Job &job, const Outcome &outcome, const std::string &worker,
               std::int64_t nowMs);

// Gives a claimed job back at once (its check could not run here).
void returnJob(Database &db, const Job &job);

} // namespace server
