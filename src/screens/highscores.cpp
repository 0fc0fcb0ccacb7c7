/*
 * Ranks the score and keeps its table index, or -1, for drawHighScores to highlight.
 */
#include "screens/ranking.h"
#include "screens/screens.h"
#include "shell/state.h"

void recordHighScore() {
    highlightedScore = rankScore(highScores, score);
}
