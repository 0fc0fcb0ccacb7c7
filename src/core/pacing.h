// How the main loop's frames are paced, as plain functions without a clock: the game's own
// loop sleeps out the rest of each frame, a browser is handed frames from its animation
// callbacks (platform/mainloop.h runs them).
#pragma once

#include <cstdint>

inline constexpr uint32_t frameMs = 16; // the length of a game frame on every platform

// Milliseconds to sleep at the end of a frame begun at frameStart, given the tick count
// now: what is left of frameMs, 1 when exactly nothing is, 0 (no sleep) after an overrun.
// Tick counts may wrap around.
uint32_t frameDelay(uint32_t frameStart, uint32_t now);

// Most game frames one browser callback runs: enough for a display at 60 Hz, which calls
// back every 16.7 ms, to keep the game's 62.5 frames a second.
inline constexpr int mostFramesPerCallback = 2;

// The game frames due in a browser callback elapsedMs after the previous one, given lagMs,
// the time passed that no frame has been run for yet, which it brings up to date. Time owed
// beyond mostFramesPerCallback frames, after the browser was held up, is dropped rather than
// caught up with a burst, as a slow frame on the desktop slows the game down.
int framesDue(double &lagMs, double elapsedMs);
