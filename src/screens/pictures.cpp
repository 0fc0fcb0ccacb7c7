// The pictures of the screens around play, drawn from the state their update left.
#include "media/sprites.h"
#include "media/text.h"
#include "play/play.h"
#include "screens/screens.h"
#include "shell/shell.h"
#include "shell/state.h"

#include <cstdio>

namespace {

void drawChoices() {
    drawText(screen, "PLAY", 60, 130, 255, 255, 255);
    drawText(screen, "EXIT", 60, 150, 255, 255, 255);
    // The chosen entry is drawn a second time in red, one pixel up and left, so the white copy
    // beneath shows as an edge.
    if (menuChoice == 0)
        drawText(screen, "PLAY", 59, 129, 255, 0, 0);
    else
        drawText(screen, "EXIT", 59, 149, 255, 0, 0);
}

// A line of text over a black shadow one pixel right and down.
void drawShadowed(const char *text, int16_t x, int16_t y, uint8_t r, uint8_t g, uint8_t b) {
    // The shadow goes first so that the coloured text covers it where they overlap.
    drawText(screen, text, int16_t(x + 1), int16_t(y + 1), 0, 0, 0);
    drawText(screen, text, x, y, r, g, b);
}

} // namespace

void drawIntro() {
    drawText(screen, "Quennick presents", 110, 90, 255, 255, 255);
    drawText(screen, "SKYSCREE", 130, 110, 255, 255, 255);
}

void drawMenu() {
    // The background has to come first and the texts last, since each picture covers what was
    // drawn before it.
    drawSprite(backgroundImage, 0, 0);
    drawSprite(bigRockFrames[0], menuBigRockX, menuBigRockY);
    for (const Rock &rock : menuRocks) drawSprite(bigRockFrames[0], rock.x, rock.y);
    drawHighScores();
    drawChoices();
}

void drawPause() {
    drawPlayfield();
    drawShadowed("PAUSE", 145, 110, 255, 0, 0);
    drawShadowed("START - resume game", 100, 140, 255, 50, 50);
    drawShadowed("SELECT - return to menu", 100, 155, 255, 50, 50);
}

void drawHighScores() {
    for (int32_t i = 0; i < int32_t(highScores.size()); i++) {
        // Without blue the white text turns yellow; a highlightedScore of -1 matches no row, so
        // all stay white.
        const uint8_t blue = i == highlightedScore ? 0 : 255;
        // Rows are 15 px apart: entry 0 is at y 50, entry 2 at y 80.
        const int16_t y = int16_t(50 + 15 * i);
        // Room for any 32-bit number: the longest, -2147483648, takes 11 characters and the
        // terminator.
        char text[16];
        std::snprintf(text, sizeof text, "%i", i + 1);
        drawText(screen, text, 160, y, 255, 255, blue);
        std::snprintf(text, sizeof text, "%i", highScores[i]);
        drawText(screen, text, 175, y, 255, 255, blue);
    }
}
