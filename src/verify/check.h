// Checking a recording: its text replayed through the game's own frame update, with no
// display, and the verdict told as one line of text or of JSON.
#pragma once

#include "core/recordtext.h"
#include "core/state.h"
#include "play/rulesversion.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The rules versions this checker replays, each by its own rules: today's alone, since no
// rule has changed yet. A game version whose rules are not here the board refuses by name.
inline constexpr int32_t replayedRules[] = {rulesVersion};

// Whether the checker replays recordings of a game version: one whose rules it replays.
bool replaysVersion(std::string_view gameVersion);

// The rules table as one JSON line without its line break, for the board to read:
//   {"rules": R, "replayed": [R, ...], "games": [{"version": V, "rules": R, "replayed": B}, ...]}
// this build's rules, the rules versions replayed, and every game version with its rules.
std::string rulesLine();

// TooLong: the recording counts more frames than the check was allowed to replay.
enum class Verdict { Matches, Differs, CutShort, NotARecording, TooLong };

// A game that ended by losing the last life.
struct GameOver {
    GameEnd end;   // its end as the rules noted it: frame (counted from 1), score and level
    int64_t start; // the frame on which the menu started it, counted as end.frame is
    // SHA-256, in 64 hex digits, of the game told from the parsed input, whatever the text:
    //   game seed S state C held B...    C the stateChecksum after the frame that started
    //                                    it, B the buttons then held, lowest first
    //   F ITEM                           each input of the frames after, F counted from it
    //   end F                            the frame the last life went on, counted so too
    // each line ending in a line break.
    std::string key;
};

// Frames whose handler was of a screen that the table of screens does not call play (the
// title's, the menu's and the pause screen's), so a pause inside a game counts, from the frame
// after START paused it to the frame that took START again (or SELECT, the menu's frames then
// following on).
struct OutsidePlay {
    int64_t longest = 0; // the longest run of them
    int64_t total = 0;
};

struct Check {
    std::string file;
    Verdict verdict = Verdict::NotARecording;
    std::string why;         // what differs, or "LINE: WHY" for a text that is not a recording
    bool headerRead = false; // format, seed and version come from the header
    int32_t format = 0;
    uint32_t seed = 0;
    std::string version;
    FinalState end; // the replayed end state, but for NotARecording
    std::vector<GameOver> games;
    OutsidePlay outside; // over every frame replayed
};

// Replays text, the recording named file, from a fresh start of the game's state, and
// judges its end against the closing line; gameVersion is this build's.
// A maxFrames above 0 bounds the frames replayed: a longer recording is TooLong, unreplayed.
Check checkRecording(std::string_view file, std::string_view text, std::string_view gameVersion,
                     int64_t maxFrames = 0);

// A file that could not be read: "not a recording", line 0, with the reason.
Check unreadable(std::string_view file, std::string_view why);

// The exit status a verdict calls for: 0 it matches, 1 it differs, 2 it is cut short or not
// a recording; the worst of a run's files is the run's.
int statusOf(Verdict verdict);

// The verdict as one line without its line break: plain, or one JSON object.
std::string plainLine(const Check &check);
std::string jsonLine(const Check &check);
