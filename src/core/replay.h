// A recording played back: its input handed to the controls one frame at a time, in place of
// the player's. The game's replay and the checker both run a recording's frames through it.
#pragma once

#include "core/input.h"
#include "core/recordtext.h"

#include <cstdint>
#include <string_view>
#include <vector>

// A recording being replayed, from the text that parseRecording read into recording.
struct Replay {
    std::string_view text;
    Recording recording;
    InputCursor cursor;            // where the next frame's input stands in text
    int64_t given = 0;             // frames whose input was given, counted from 1
    std::vector<TakenInput> input; // the input given for the latest of them
};

// Gives the controls the recording's input for its next frame, the one the game runs next.
// False, with nothing given, once every frame the recording counts has been given.
bool giveNextFrame(Replay &replay);
