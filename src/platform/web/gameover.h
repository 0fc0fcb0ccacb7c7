// The page hears of each game that ends by losing the last life, with the session's
// recording closed at that frame, so that it can offer the game to the score board.
#pragma once

// Where the page has the game record its session (--record), in the browser's in-memory
// file system.
inline constexpr const char *sessionRecordingPath = "/session.rec";

// Looks at the state after a frame: when a game has just been lost, calls the page's
// Module.onGameOver(score, level, frame, recording). Called by the main loop after each
// frame, with the screen the frame began on.
void watchForGameOver(int screenBefore);
