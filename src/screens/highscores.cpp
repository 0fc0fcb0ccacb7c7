#include "media/text.h"
#include "screens/ranking.h"
#include "screens/screens.h"
#include "shell/shell.h"
#include "shell/state.h"

#include <cstdio>

void recordHighScore() {
    highlightedScore = rankScore(highScores, score);
}

void drawHighScores() {
    for (int32_t i = 0; i < int32_t(highScores.size()); i++) {
        const uint8_t blue = i == highlightedScore ? 0 : 255;
        const int16_t y = int16_t(50 + 15 * i);
        char text[16];
        std::snprintf(text, sizeof text, "%i", i + 1);
        drawText(screen, text, 160, y, 255, 255, blue);
        std::snprintf(text, sizeof text, "%i", highScores[i]);
        drawText(screen, text, 175, y, 255, 255, blue);
    }
}
