// Recorded games: what the game took from the controls, written to a file as it runs, and
// the file read back for a replay. The text and its limits are core/recordtext.h's.
#pragma once

#include "core/recordtext.h"
#include "platform/controls.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Reads the recording at path into text, a piece at a time, so that a
// small file costs little and one past largestRecording is read only just past it. False,
// with the reason, when it cannot be read.
bool readRecordingFile(const std::string &path, std::string &text, std::string &problem);

// The same for the standard input.
bool readRecordingInput(std::string &text, std::string &problem);

// Whether a new recording may be made at path: false with the reason when something is
// there already (a recording never overwrites a file) or the path cannot be looked at.
bool recordingPathFree(const char *path, std::string &problem);

// Creates path, which must not exist, writes the header out to the disk and syncs the
// folder. False with the reason, and no file left, when any of it fails.
bool startRecording(const char *path, uint32_t seed, const char *gameVersion, std::string &problem);

// The same for a recording that goes on from another's: the new file begins with played,
// that recording's header and frame lines byte for byte, which the frames recorded from
// now on extend; frames are still counted from the first that ends after this call.
bool startRecordingFrom(const char *path, std::string_view played, std::string &problem);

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
