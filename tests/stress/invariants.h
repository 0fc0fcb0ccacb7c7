// What must hold of the game's state after every frame, whatever the player did: checked
// by the soak and by the input fuzzer after each call of runFrame().
#pragma once

#include <string>

// The first broken rule of the game's state, in words, or an empty string when all hold.
std::string brokenInvariant();
