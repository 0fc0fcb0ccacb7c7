// The high-score table's rules: where a finished game's score ranks, on plain state.
#pragma once

#include <cstdint>
#include <vector>

// Ranks score into table (best first, kept in order) and returns the index it took, or -1
// when it beats no entry. An equal entry ranks below the new score. Called by recordHighScore.
int32_t rankScore(std::vector<int32_t> &table, int32_t score);

// Ranks the final score of a game into the high-score table and marks its place (or none);
// called by play on the frame the last life is lost.
void recordHighScore();
