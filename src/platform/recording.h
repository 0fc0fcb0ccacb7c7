// Recorded games: what the game took from the controls, frame by frame, written to a file
// as it runs, and read back for a replay.
//
// The file is plain text, one line each:
//   skyscree-recording 2 seed S version V      the header: format version, seed, game version
//   F ITEM...                                   input taken in frame F (counted from 1)
//   end frames N screen W level L lives V score S volume U highscores A B C D E checksum C
// An ITEM is +B (button B became held), -B (B was let go) or !B (a press of B was taken),
// in the order the game took them. Frames without input have no line; a frame with much
// input may go on over several lines with the same number. C is stateChecksum (state.h) of
// the play state at the end, 16 lowercase hex digits: the hero, the door, the falling,
// landed and menu rocks, the explosions, and the random generator's next draw after the
// game, a draw made only for the checksum, which stands for the number of draws the game
// made (a different number of draws gives another next draw, but for a chance of about
// one in two billion). Format 1 is the same without "checksum C"; it is still read.
#pragma once

#include "platform/controls.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int32_t recordingFormat = 2; // the format this game writes; it reads 1 and 2

// What the game looked like when a recording ended.
struct FinalState {
    int64_t frames = 0;
    int32_t screen = 0; // a ScreenState
    int32_t level = 0;
    int32_t lives = 0;
    int32_t score = 0;
    int32_t volume = 0;
    std::vector<int32_t> highScores;
    std::optional<uint64_t> checksum; // of the play state; none in a closing line of format 1
    bool operator==(const FinalState &) const = default;
};

struct RecordedInput {
    int32_t frame;
    InputKind kind;
    uint8_t button;
};

// A recording as read from its file.
struct Recording {
    int32_t format = 0;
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

// The ways two final states differ ("" when they do not), for the replay's verdict; the
// checksums are compared only when the recorded state has one.
std::string describeDifference(const FinalState &replayed, const FinalState &recorded);

// Whether a new recording may be made at path: false with the reason when something is
// there already (a recording never overwrites a file) or the path cannot be looked at.
bool recordingPathFree(const char *path, std::string &problem);

// Creates path, which must not exist, writes the header out to the disk and syncs the
// folder. False with the reason, and no file left, when any of it fails.
bool startRecording(const char *path, uint32_t seed, const char *gameVersion, std::string &problem);

// The closing line for state at the end of the frames ended so far, with its line break,
// as finishRecording writes it; for a recording closed by someone else at that frame.
std::string closingLine(const FinalState &state);

// Writes the closing line, the state's checksum in it (0 when it has none), writes the
// file out to the disk and closes it. False when this recording failed, now or earlier:
// each failure, while recording or here, is told in one line on standard error naming the
// file and the cause, and stops the recording at its last complete line, so the file
// replays up to there. True when nothing was being recorded.
bool finishRecording(const FinalState &state);

// Ends the current frame, writing down what the game took from the controls in it when
// recording; writes the file out at least once a second, the sync to the disk off the
// frame's path where the platform has threads. Called after each frame.
void endInputFrame(const std::vector<TakenInput> &taken);

// Hands what has been recorded so far to the file system at once, so that a crash of the
// process keeps it; for tools that may crash.
void flushRecording();

// Frames ended so far: since the recording started, or since the program began.
int64_t inputFrames();
