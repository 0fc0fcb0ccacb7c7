// The frame's update apart from its drawing: the rules of the screen whose handler runs,
// with the controls and the sounds reached through headers that name no SDL type, so that
// a program without a display can run the game's frames.
#pragma once

#include "shell/recordtext.h"
#include "shell/state.h"

#include <cstdint>

// Runs the rules of the current screen's handler for one frame and returns that screen,
// whose picture the frame then shows even when the rules moved on to another screen.
ScreenState updateFrame();

// Puts every global of the game's state back to its start value, fills the high-score table
// with its defaults and seeds the generator: the state a fresh process has after start-up,
// from which each game, replay or check of a recording starts.
void startFresh(uint32_t seed);

// The game's state after frames frames, as a recording's closing line sums it up, checksum
// included. The generator's next draw stands for the number of draws made; it comes from a
// copy, so the state can be asked for again with the same result.
FinalState finalStateAt(int64_t frames);
