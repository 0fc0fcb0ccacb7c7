// The page hears what the game's own notes say: a game started, a game ended (with the
// session's recording closed at that frame, so that it can offer the game to the score
// board), and which screen shows, so that it can guard a game against being left.
#pragma once

// Where the page has the game record its session (--record), in the browser's in-memory
// file system.
inline constexpr const char *sessionRecordingPath = "/session.rec";

// Looks at the state after a frame and tells the page what changed: Module.onGameStart(frame)
// when the menu started a game, Module.onGameOver(score, level, frame, recording) when one
// ended, Module.onScreen(screen) when another screen shows (and after the first frame).
// Called by the main loop after each frame, with the screen the frame began on. The page
// also asks for the frames run (skyscreeFramesRun) and those recorded (skyscreeRecordedFrames),
// and keeps the recording closed at the frame (skyscreeRecordingClosedNow) with the score
// and the level (skyscreeScore, skyscreeLevel), for a game in play to outlast a reload.
void watchForGameOver(int screenBefore);

// Takes the games started and ended so far as told: a resumed game's recording has been run
// through before the main loop, and its games are the page's already. Called as the main
// loop starts.
void watchFromHere();
