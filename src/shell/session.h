// A run's session: the recording it writes or the replay it plays, and the stop signals
// that end it after the frame under way.
#pragma once

#include <cstdint>

struct Options;
struct FinalState;

// A replay's verdict on standard output: "replay PATH: " and then how it ended, which for one
// that matches is its frames and replayMatches (the browser's page reads these words).
inline constexpr const char *replayVerdict = "replay ";
inline constexpr const char *replayMatches = " frames, matches";

// Before start-up: catches the stop signals (platform/signals.h), which from then on end
// the main loop after the frame under way; loads the recording to replay, or checks that the file
// to record to does not exist yet; and sets seed to --seed's or the recording's when there is one.
// Returns the status to end with at once (2, after a line on standard error), or -1 to go on.
int openSession(const Options &options, uint32_t &seed);

// After start-up: creates the file to record to, when recording, holding a resumed game's
// recording so far. When it cannot be made, says so in one line on standard error, and the
// session ends before its first frame (closeSession returns 2).
void beginSession();

// Whether a resumed game's recording (--resume) is still to be run through, after
// beginSession and before the main loop.
bool resumingGame();

// Gives the controls the resumed recording's next frame, for the game to run as any other;
// false once all have been given, and then the player's input is taken again and a resumed
// game holds (said in a line on standard output), or at once when no game is being resumed.
bool giveResumedFrame();

// Whether a resumed game, run through to its recording's last frame, still waits for the
// player's first press, running no frames; asked by the main loop. The wait ends for good
// at a press or a stop signal.
bool holdingForPlayer();

// The game's state for a recording's closing line or a replay's verdict, its checksum
// included; it leaves the game as it is, so it gives the same whenever it is asked again.
FinalState finalState();

// Whether the main loop may run another frame: neither a replay's end nor a stop signal.
bool sessionGoesOn();

// Hands what the game took in the frame just run to the recording, or the replay's next
// frame to the controls; called by the main loop after each frame.
void endFrame();

// Ends a recording with its closing line, or tells how a replay ended; called by shutDown.
// Returns a replay's verdict (0 it matches, 1 it differs or was stopped, 2 it had no
// closing line), 2 when the recorder failed, or -1 otherwise.
int closeSession();
