// The game shell: start-up, the main loop's frame, frame pacing and shutdown.
#pragma once

#include <cstdint>

struct SDL_Surface;
struct Options;
struct FinalState;

extern SDL_Surface *screen; // the 320x240, 16-bit display surface

// Length of a frame in milliseconds.
inline constexpr uint32_t frameBudget = 16;

// The seed the clock gives when none is chosen.
uint32_t clockSeed();

// Brings up video, controls, audio and the font, loads all media and seeds the random
// generator, after filling the high-score table. Returns false, with a line on standard
// error, when the library, the display or the controls cannot be opened.
bool startUp(uint32_t seed = clockSeed());

// Before start-up: loads the recording to replay, or checks that the file to record to does
// not exist yet, and sets seed to the one the game is to use (the recording's, --seed's, or
// the clock's). Returns the status to end with at once (2, after a line on standard
// error), or -1 to go on.
int openSession(const Options &options, uint32_t &seed);

// After start-up: creates the file to record to, when recording. When it cannot be made,
// says so in one line on standard error, and the session ends before its first frame
// (shutDown returns 2).
void beginSession();

// The game's state for a recording's closing line or a replay's verdict, its checksum
// included; takes one draw from the random generator, so it is called once, after the loop.
FinalState finalState();

// Whether the main loop may run another frame: neither a replay's end nor a stop signal
// caught during a recording or a replay.
bool sessionGoesOn();

// Counts the frame just run for the recording or the replay; called by the main loop
// after each frame.
void endFrame();

// One pass of the main loop without pacing and showing: clears the screen and runs the
// handler of the current screen.
void runFrame();

// Milliseconds to sleep at the end of a frame begun at frameStart, given the tick count
// now: what is left of the budget, 1 when exactly nothing is, 0 (no sleep) after an overrun.
// Tick counts may wrap around.
uint32_t frameDelay(uint32_t frameStart, uint32_t now);

// Sleeps out the rest of the frame and starts the next frame's budget.
void paceFrame();

// Shows the current frame.
void showFrame();

// Ends a recording with its closing line, or tells how a replay ended; shows a black frame,
// releases the controls and media, quits the library and hands over to the console's menu.
// Returns the process's exit status when the hand-over returns: a replay's verdict (0 it
// matches, 1 it differs, 2 it had no closing line), 2 when the recorder failed, or the
// hand-over's. After a stop signal
// caught during a recording or replay, ends the process by that signal instead.
int shutDown();
