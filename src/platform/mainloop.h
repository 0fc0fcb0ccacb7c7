// Who runs the main loop and how its frames are paced: on the console and a desktop the
// game's own loop, which sleeps out the rest of each frame; in a browser the browser, which
// is handed frames from its animation callbacks.
#pragma once

#include <cstdint>

inline constexpr uint32_t frameMs = 16; // the length of a game frame on every platform

// Runs and shows the game's frames (shell/shell.h: mainLoopPass, showFrame) until a pass
// returns false, paced unless fast, then ends the game (shutDown); called by main after
// start-up. A resumed game's first frame waits for the player (session.h: holdingForPlayer).
// Returns the exit status. In a browser the frames run once this has returned, at the game's own
// rate whatever the display's, and the page is told the status at the end.
int runMainLoop(bool fast);

// Sleeps out the rest of the frame and starts the next frame's budget; on the desktop's
// loop, between running a frame and showing it.
void paceFrame();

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
