// The rule that places a finished game's score in the high-score table; no SDL, so it
// builds and is tested alone.
#pragma once

#include <cstdint>
#include <vector>

// Ranks score into table (best first, kept in order) and returns the index it took, or -1
// when it beats no entry. An equal entry ranks below the new score. Called by recordHighScore.
int32_t rankScore(std::vector<int32_t> &table, int32_t score);
