// A run's session: the recording it writes or the replay it plays, and the stop signals
// that end it after the frame under way.
#pragma once

#include <cstdint>

struct Options;

// Before start-up: catches SIGINT and SIGTERM, which from then on end the main loop after
// the frame under way; loads the recording to replay or creates the file to record to, and
// sets seed to --seed's or the recording's when there is one. Returns the status to end
// with at once (2, after a line on standard error), or -1 to go on.
int openSession(const Options &options, uint32_t &seed);

// Whether the main loop may run another frame: neither a replay's end nor a stop signal.
bool sessionGoesOn();

// Hands what the game took in the frame just run to the recording, or the replay's next
// frame to the controls; called by the main loop after each frame.
void endFrame();

// Ends a recording with its closing line, or tells how a replay ended; called by shutDown.
// Returns a replay's verdict (0 it matches, 1 it differs or was stopped, 2 it had no
// closing line), or -1 without a replay.
int closeSession();

// Ends the process by the stop signal that ended the game, if one did; called last.
void endByStopSignal();
