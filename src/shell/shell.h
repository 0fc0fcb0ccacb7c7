// The game shell: start-up, the main loop's frame, frame pacing and shutdown.
#pragma once

#include <cstdint>

struct SDL_Surface;

extern SDL_Surface *screen; // the 320x240, 16-bit display surface

// Length of a frame in milliseconds.
inline constexpr uint32_t frameBudget = 16;

// Brings up video, controls, audio and the font and loads all media, after filling the
// high-score table. Returns false, with a line on standard error, when the library, the
// display or the controls cannot be opened.
bool startUp();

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

// Shows a black frame, releases the controls and media, quits the library and hands over
// to the console's menu. Returns the process's exit status when the hand-over returns.
int shutDown();
