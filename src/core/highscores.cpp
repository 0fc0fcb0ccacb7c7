#include "core/highscores.h"
#include "core/state.h"

int32_t rankScore(std::vector<int32_t> &table, int32_t score) {
    // Walked from the last entry up: each entry the score beats (or equals) moves one place
    // down, so the score bubbles up to the first entry not above it and the last one drops out.
    int32_t place = -1;
    const int32_t last = int32_t(table.size()) - 1;
    for (int32_t i = last; i >= 0; i--) {
        if (table[i] > score) continue;
        if (i != last) table[i + 1] = table[i];
        table[i] = score;
        place = i;
    }
    return place;
}

void recordHighScore() {
    highlightedScore = rankScore(highScores, score);
}
