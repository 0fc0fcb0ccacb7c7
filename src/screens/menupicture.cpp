/*
 * Paints the menu from the shared state without changing it, back to front: background, rocks,
 * scores, then choices, so later parts cover earlier ones.
 */
#include "core/state.h"
#include "media/sprites.h"
#include "media/text.h"
#include "platform/display.h"
#include "screens/screens.h"

#include <cstdint>
#include <cstdio>

namespace {

void drawChoices() {
    drawText(screen, "PLAY", 60, 130, 255, 255, 255);
    drawText(screen, "EXIT", 60, 150, 255, 255, 255);
    // The red copy sits 1 px up and left of the white one, which shows behind it as a shadow.
    if (menuChoice == 0)
        drawText(screen, "PLAY", 59, 129, 255, 0, 0);
    else
        drawText(screen, "EXIT", 59, 149, 255, 0, 0);
}

} // namespace

void drawMenu() {
    drawSprite(backgroundImage, 0, 0);
    drawSprite(bigRockFrames[0], menuBigRockX, menuBigRockY);
    for (const Rock &rock : menuRocks) drawSprite(bigRockFrames[0], rock.x, rock.y);
    drawHighScores();
    drawChoices();
}

void drawHighScores() {
    for (int32_t i = 0; i < int32_t(highScores.size()); i++) {
        // Without blue the highlighted row is yellow, the others white; an index outside the list
        // highlights none.
        const uint8_t blue = i == highlightedScore ? 0 : 255;
        const int16_t y = int16_t(50 + 15 * i);
        char text[16];
        std::snprintf(text, sizeof text, "%i", i + 1);
        drawText(screen, text, 160, y, 255, 255, blue);
        std::snprintf(text, sizeof text, "%i", highScores[i]);
        drawText(screen, text, 175, y, 255, 255, blue);
    }
}
