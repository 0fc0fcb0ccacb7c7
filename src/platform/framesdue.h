// The browser's frame pacing as a plain rule: how many game frames an animation callback
// runs, so that the game keeps 16 ms a frame whatever the display's rate.
#pragma once

inline constexpr double gameFrameMs = 16; // a game frame, as the desktop's pacing makes it

// Most game frames one callback runs: enough for a display at 60 Hz, which calls back
// every 16.7 ms, to keep the game's 62.5 frames a second.
inline constexpr int mostFramesPerCallback = 2;

// The game frames due in a callback elapsedMs after the previous one, given lagMs, the time
// passed that no frame has been run for yet, which it brings up to date. Time owed beyond
// mostFramesPerCallback frames, after the browser was held up, is dropped rather than caught
// up with a burst, as a slow frame on the desktop slows the game down.
int framesDue(double &lagMs, double elapsedMs);
