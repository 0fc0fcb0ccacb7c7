// Checking a recording: its text replayed through the game's own frame update, with no
// display, and the verdict told as one line of text or of JSON.
#pragma once

#include "shell/recordtext.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class Verdict { Matches, Differs, CutShort, NotARecording };

// A game that ended by losing the last life.
struct GameOver {
    int64_t frame; // the frame it was lost on, counted from 1
    int32_t score; // the game's final score
    int32_t level; // the level being played then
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
};

// Replays text, the recording named file, from a fresh start of the game's state, and
// judges its end against the closing line; gameVersion is this build's.
Check checkRecording(std::string_view file, std::string_view text, std::string_view gameVersion);

// A file that could not be read: "not a recording", line 0, with the reason.
Check unreadable(std::string_view file, std::string_view why);

// The exit status a verdict calls for: 0 it matches, 1 it differs, 2 it is cut short or not
// a recording; the worst of a run's files is the run's.
int statusOf(Verdict verdict);

// The verdict as one line without its line break: plain, or one JSON object.
std::string plainLine(const Check &check);
std::string jsonLine(const Check &check);
