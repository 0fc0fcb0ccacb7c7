// A recording's text: the reader, with the limits every recording keeps, and the lines the
// recorder writes. Plain code on strings, no files: the game, the checker and the page read
// recordings through it, and the recorder writes its lines with it.
//
// The text is one line each:
//   skyscree-recording 2 seed S version V      the header: format version, seed, game version
//   F ITEM...                                   input taken in frame F (counted from 1)
//   end frames N screen W level L lives V score S volume U highscores A B C D E checksum C
// An ITEM is +B (button B became held), -B (B was let go) or !B (a press of B was taken),
// in the order the game took them. Frames without input have no line; a frame with much
// input may go on over several lines with the same number. C is stateChecksum (state.h) of
// the play state at the end, 16 lowercase hex digits: the hero, the door, the falling,
// landed and menu rocks, the explosions, and the random generator's next draw after the
// game, taken from a copy of the generator, which stands for the number of draws the game
// made (a different number of draws gives another next draw, but for a chance of about
// one in two billion). Format 1 is the same without "checksum C"; it is still read.
#pragma once

#include "core/input.h"
#include "core/pacing.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int32_t recordingFormat = 2; // the format this game writes; it reads 1 and 2

// The limits of a recording, which the reader refuses past and the recorder stops before:
// no game comes near them, and a file past them would cost the reader much.
inline constexpr size_t largestRecording = 16 << 20; // bytes in a file
inline constexpr size_t longestLine = 4096;          // bytes in a line, its line break left out
inline constexpr int64_t mostInputsInFrame = 64;     // items taken in one frame
inline constexpr int64_t mostHours = 24;             // of play in one recording
inline constexpr int64_t mostFrames = mostHours * 3600 * 1000 / frameMs; // 5,400,000 frames
inline constexpr size_t lineBreakAt = 200; // bytes after which the recorder goes on a new line

// An item's sign, by InputKind: +B held, -B let go, !B pressed. The checker's game keys, which
// the board keeps for good, are written with the same signs.
inline constexpr char inputSigns[] = {'+', '-', '!'};

// The first word of the closing line, which no frame line starts with.
inline constexpr std::string_view closingWord = "end";

// What is wrong with a recording past each limit, as the reader and the recorder say it.
std::string tooLargeProblem();
std::string tooManyInputsProblem(int64_t frame);
std::string tooManyFramesProblem();
std::string lineTooLongProblem();

// A recording's header line, as read.
struct RecordingHeader {
    int32_t format = 0;
    uint32_t seed = 0;
    std::string gameVersion;
};

// Reads a header line, its line break left out: the one reader of it, for the game, the
// checker and the score server alike. False, with what is wrong, for any other line.
bool parseHeaderLine(std::string_view line, RecordingHeader &header, std::string &problem);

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

// A recording as read from its text; the input stays in the text, read frame by frame with
// takeFrameInput, so that a large recording costs no more than its text.
struct Recording {
    int32_t format = 0;
    uint32_t seed = 0;
    std::string gameVersion;
    bool closed = false;  // the closing line was read
    FinalState end;       // from the closing line, when closed
    int64_t frames = 0;   // frames to replay: the closing line's count, else the last frame line's
    int64_t lines = 0;    // complete lines read
    int64_t inputs = 0;   // items in all
    size_t inputFrom = 0; // where the frame lines begin in the text
    size_t inputTo = 0;   // where they end: the closing line, or past the last complete line
};

// Reads a recording's text. False, with the line number (1-based) and what is wrong, for a
// text that is not a recording or is past a limit; a missing closing line is not an error
// here. Reads each byte once and keeps nothing of the input: the cost is bounded by the limits.
bool parseRecording(std::string_view text, Recording &recording, int64_t &badLine,
                    std::string &problem);

// Where a replay stands in the frame lines of a text that parseRecording accepted.
struct InputCursor {
    size_t at = 0;         // the next frame line, or inputTo
    int64_t nextFrame = 0; // its frame number, 0 before the first call
};

// The items the recording gives for frame (called for frames 1, 2, ... in turn), appended
// to input in the order taken.
void takeFrameInput(std::string_view text, const Recording &recording, InputCursor &cursor,
                    int64_t frame, std::vector<TakenInput> &input);

// The ways two final states differ ("" when they do not), for the replay's verdict; the
// checksums are compared only when the recorded state has one.
std::string describeDifference(const FinalState &replayed, const FinalState &recorded);

// Said before the differences when a recording made by another version differs:
// "recorded by version V, this is W; ", or "" for the same version.
std::string versionNote(std::string_view recorded, std::string_view current);

// The name of a screen in the closing line, as the table of screens gives it ("?" for none).
const char *screenName(int32_t screen);

// The lines the recorder writes, each with its line break.
std::string headerLine(uint32_t seed, std::string_view gameVersion);
std::string closingLine(int64_t frames, const FinalState &state);

// Adds one item to the text of a frame's lines, going on on a new line with the frame's
// number once the line is past lineBreakAt; lines end with their line break.
void addFrameItem(std::string &lines, int64_t frame, const TakenInput &input);

// The most bytes a closing line takes, which a recording keeps room for under its size limit.
inline constexpr size_t longestClosingLine = 256;
