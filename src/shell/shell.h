// The game shell: start-up, the main loop's frame and shutdown.
#pragma once

#include "core/state.h"

#include <cstdint>

// The seed the clock gives when none is chosen.
uint32_t clockSeed();

// Puts the game's state at its start with the generator seeded (startFresh), then brings up
// video, controls, audio and the font and loads all media. Returns false, with a line on
// standard error and the library shut down again, when it, the display or the controls
// cannot be opened.
bool startUp(uint32_t seed = clockSeed());

// The picture of a screen over the cleared screen: what the frame shows after its update.
void drawScreen(ScreenState shown);

// One pass of the main loop without pacing and showing: the current screen's update, then
// its picture.
void runFrame();

// One pass of the main loop before the frame is shown: the frame run and handed to the
// session. False, with nothing run, once the game is to end: after EXIT, a closed window,
// a replay's end or a stop signal. The main loop (platform/mainloop.h) paces and shows it.
bool mainLoopPass();

// Shows the current frame.
void showFrame();

// Ends a recording with its closing line, or tells how a replay ended; shows a black frame,
// releases the controls and media, quits the library and hands over to the console's menu.
// Returns the process's exit status when the hand-over returns: a replay's verdict (0 it
// matches, 1 it differs, 2 it had no closing line), 2 when the recorder failed, or the
// hand-over's. After a stop signal, ends the process by that signal instead.
int shutDown();
