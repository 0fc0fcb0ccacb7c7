#include "media/text.h"
#include "platform/display.h"
#include "play/play.h"
#include "screens/screens.h"

#include <cstdint>

namespace {

// A line of text over a black shadow one pixel right and down.
void drawShadowed(const char *text, int16_t x, int16_t y, uint8_t r, uint8_t g, uint8_t b) {
    drawText(screen, text, int16_t(x + 1), int16_t(y + 1), 0, 0, 0);
    drawText(screen, text, x, y, r, g, b);
}

} // namespace

void drawPause() {
    drawPlayfield();
    drawShadowed("PAUSE", 145, 110, 255, 0, 0);
    drawShadowed("START - resume game", 100, 140, 255, 50, 50);
    drawShadowed("SELECT - return to menu", 100, 155, 255, 50, 50);
}
