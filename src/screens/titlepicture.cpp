/*
 * Puts two white lines on the screen that drawScreen has cleared.
 */
#include "media/text.h"
#include "platform/display.h"
#include "screens/screens.h"

void drawIntro() {
    drawText(screen, "Quennick presents", 110, 90, 255, 255, 255);
    drawText(screen, "SKYSCREE", 130, 110, 255, 255, 255);
}
