// The board's rules as plain functions: what a submission is, which board a run is on, and
// what the checker's report makes of it.
#pragma once
#include "core/recordtext.h"
#include "words.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server {

// One game in a recording that ended by losing the last life, as the checker saw it.
struct FinishedGame {
    std::int64_t frame = 0;
    std::int64_t score = 0;
    int level = 0;
    std::int64_t start = 0; // the frame it began on
    std::string key;        // the game itself (seed, the state it began from, its input)
};

// The checker's JSON line for one recording.
struct CheckerReport {
    std::string verdict; // "matches", "differs", "cut short", "not a recording", "too long"
    std::string why;
    std::optional<std::uint32_t> seed;
    std::string version;
    std::int64_t frames = 0;
    std::vector<FinishedGame> games;
    std::int64_t outsideLongest = 0; // frames outside play (title, menu, pause): one stretch
    std::int64_t outsideTotal = 0;   // ... and in all
};

// What the server knows of a run besides its recording.
struct RunFacts {
    bool timed = false; // submitted with a token (ranked or daily)
    BoardName board;
    std::uint32_t seed = 0;     // the token's seed
    std::int64_t issuedMs = 0;  // when the token was given out
    std::int64_t arrivedMs = 0; // when this recording arrived
    std::optional<Note> note;   // the note it arrived with (expired), kept if nothing else
};

// The end of a check: counted (with score and place on `board`) or refused with `reason`.
// The database keeps the note, or else the detail, in the run's note column.
struct Outcome {
    RunState state = RunState::refused; // counted or refused
    BoardName board;                    // where it counts
    std::int64_t score = 0;
    int level = 0;
    std::optional<Reason> reason; // for a refused run
    std::optional<Note> note;     // why a timed run counts on the open board, or expired
    std::string detail;           // the first run's id for a copy, or the checker's why
    std::int64_t frames = 0;
    std::string version;
    std::vector<std::string> games; // the keys of its finished games, for a counted run
};

enum class TimeVerdict { inBox, tooFast, tooSlow };

// True when `body` is text a recording can be: UTF-8, no NUL or control bytes but line ends
// and tabs.
bool isRecordingText(const std::string &body);

// The recording's first line read by the game's own reader: nothing, with what is wrong, when
// it is no header line.
std::optional<RecordingHeader> readHeader(const std::string &body, std::string &problem);

// True when the lines of `earlier` before its closing line begin `later`: a later submission
// of the same session of play.
bool extendsRecording(const std::string &earlier, const std::string &later);

// The most frames a recording can hold that was played since `issuedMs` and sent at
// `arrivedMs`: its real time less 2 %, in frames. The checker replays no more.
std::int64_t framesAllowed(std::int64_t issuedMs, std::int64_t arrivedMs);

// Whether a recording of `frames` frames arrived inside its time box: no sooner than its
// length in real time less 2 %, no later than that plus 10 minutes.
TimeVerdict timeVerdict(std::int64_t issuedMs, std::int64_t arrivedMs, std::int64_t frames);

// The game versions whose recordings the checker replays, as its rules table lists them
// (`skyscree-verify --rules`, read by readCheckerRules); set once at start-up.
extern std::vector<std::string> checkableVersions;

// True for a version in checkableVersions.
bool checkableVersion(const std::string &version);

// The game versions the checker's --rules line says it replays, or nothing when it is not one.
std::optional<std::vector<std::string>> readCheckerRules(const std::string &line);

// The checker's --json line read, or nothing when it is not one.
std::optional<CheckerReport> readCheckerLine(const std::string &line);

// What a check makes of a run.
Outcome judge(const CheckerReport &report, const RunFacts &facts);

// For a counted session's later recording: nothing when its outcome replaces the counted run
// (it counts on the same board), else why the counted run stays as it was: the note that sent
// it to the open board, or the refusal's reason.
std::optional<ExtensionRefusal> extensionRefusal(const Outcome &outcome, const RunFacts &facts);

// A run's id on the open board: from its bytes, so the same file is the same run.
std::string openRunId(const std::string &body);

// A session's run id on a timed board: from the board and the token, so a session's later
// submissions replace its run.
std::string sessionRunId(const BoardName &board, const std::string &token);

// The id of a refused submission that is no run of its session (a reused token).
std::string strayRunId(const BoardName &board, const std::string &token, const std::string &body);

} // namespace server
