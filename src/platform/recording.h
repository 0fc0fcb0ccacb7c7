// Recorded games: what the game took from the controls, frame by frame, written to a file
// as it runs, and read back for a replay.
//
// The file is plain text, one line each:
//   skyscree-recording 1 seed S version V      the header: format version, seed, game version
//   F ITEM...                                   input taken in frame F (counted from 1)
//   end frames N screen W level L lives V score S volume U highscores A B C D E
// An ITEM is +B (button B became held), -B (B was let go) or !B (a press of B was taken),
// in the order the game took them. Frames without input have no line; a frame with much
// input may go on over several lines with the same number.
#pragma once

#include "platform/controls.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int32_t recordingFormat = 1; // the format version this game writes and reads

// What the game looked like when a recording ended.
struct FinalState {
    int64_t frames = 0;
    int32_t screen = 0; // a ScreenState
    int32_t level = 0;
    int32_t lives = 0;
    int32_t score = 0;
    int32_t volume = 0;
    std::vector<int32_t> highScores;
    bool operator==(const FinalState &) const = default;
};

struct RecordedInput {
    int32_t frame;
    InputKind kind;
    uint8_t button;
};

// A recording as read from its file.
struct Recording {
    uint32_t seed = 0;
    std::string gameVersion;
    std::vector<RecordedInput> inputs; // in frame order, then in the order taken
    bool closed = false;               // the closing line was read
    FinalState end;                    // from the closing line, when closed
    int64_t frames = 0; // frames to replay: the closing line's count, else the last frame line's
    int64_t lines = 0;  // complete lines read
};

// Reads a recording's text. False, with the line number (1-based) and what is wrong, for
// a text that is not a recording; a missing closing line is not an error here.
bool parseRecording(std::string_view text, Recording &recording, int64_t &badLine,
                    std::string &problem);

// The closing line's words for a final state, and the ways two states differ ("" when
// they do not), for the replay's verdict.
std::string describeDifference(const FinalState &replayed, const FinalState &recorded);

// Creates path, which must not exist, and writes the header. False with the reason when the
// file exists or cannot be created.
bool startRecording(const char *path, uint32_t seed, const char *gameVersion, std::string &problem);

// Writes the closing line, flushes and closes the file; nothing when not recording.
void finishRecording(const FinalState &state);

// Ends the current frame, writing down what the game took from the controls in it when
// recording; writes out the file at least once a second. Called after each frame.
void endInputFrame(const std::vector<TakenInput> &taken);

// Writes out what has been recorded so far at once; for tools that may crash.
void flushRecording();

// Frames ended so far: since the recording started, or since the program began.
int64_t inputFrames();
