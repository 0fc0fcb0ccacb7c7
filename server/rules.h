// The board's rules as plain functions: what a submission is, which board a run is on, and
// what the checker's report makes of it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server {

// The first line of a recording: "skyscree-recording FORMAT seed N version V".
struct RecordingHeader {
    int format = 0;
    std::uint32_t seed = 0;
    std::string version;
};

// One game in a recording that ended by losing the last life, as the checker saw it.
struct FinishedGame {
    std::int64_t frame = 0;
    std::int64_t score = 0;
    int level = 0;
};

// The checker's JSON line for one recording.
struct CheckerReport {
    std::string verdict; // "matches", "differs", "cut short", "not a recording"
    std::string why;
    std::optional<std::uint32_t> seed;
    std::string version;
    std::int64_t frames = 0;
    std::vector<FinishedGame> games;
};

// What the server knows of a run besides its recording.
struct RunFacts {
    bool timed = false;         // submitted with a token (ranked or daily)
    std::string board;          // "open", "ranked" or "daily/YYYY-MM-DD"
    std::uint32_t seed = 0;     // the token's seed
    std::int64_t issuedMs = 0;  // when the token was given out
    std::int64_t arrivedMs = 0; // when this recording arrived
};

// The end of a check: counted (with score and place on `board`) or refused with `reason`.
struct Outcome {
    std::string state; // "counted" or "refused"
    std::string board; // where it counts
    std::int64_t score = 0;
    int level = 0;
    std::string reason; // one of the refusal reasons, for a refused run
    std::string note;   // "too slow" for a late run on the open board; else the checker's why
    std::int64_t frames = 0;
    std::string version;
};

enum class TimeVerdict { inBox, tooFast, tooSlow };

// True when `body` is text a recording can be: UTF-8, no NUL or control bytes but line ends
// and tabs.
bool isRecordingText(const std::string &body);

// The recording's header line, or nothing when the first line is not one.
std::optional<RecordingHeader> readHeader(const std::string &body);

// True when the lines of `earlier` before its closing line begin `later`: a later submission
// of the same session of play.
bool extendsRecording(const std::string &earlier, const std::string &later);

// Whether a recording of `frames` frames arrived inside its time box: no sooner than its
// length in real time less 2 %, no later than that plus 10 minutes.
TimeVerdict timeVerdict(std::int64_t issuedMs, std::int64_t arrivedMs, std::int64_t frames);

// True for the versions whose recordings today's rules check: 1.0.0 and 1.1.0.
bool checkableVersion(const std::string &version);

// The checker's --json line read, or nothing when it is not one.
std::optional<CheckerReport> readCheckerLine(const std::string &line);

// What a check makes of a run.
Outcome judge(const CheckerReport &report, const RunFacts &facts);

// A run's id on the open board: from its bytes, so the same file is the same run.
std::string openRunId(const std::string &body);

// A session's run id on a timed board: from the board and the token, so a session's later
// submissions replace its run.
std::string sessionRunId(const std::string &board, const std::string &token);

// The id of a refused submission that is no run of its session (a reused token).
std::string strayRunId(const std::string &board, const std::string &token, const std::string &body);

} // namespace server
