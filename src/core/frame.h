// The frame's update apart from its drawing: the rules of the screen whose handler runs,
// with the controls and the sounds reached through headers that name no SDL type, so that
// a program without a display can run the game's frames.
#pragma once

#include "core/state.h"

// Runs the rules of the current screen's handler for one frame, counted in frameNumber, and
// returns that screen, whose picture the frame then shows even when the rules moved on to
// another screen. A game started in the frame gets the state after it noted as its start.
ScreenState updateFrame();
