// Text in the game's one font. Renderings are kept for reuse, a few dozen at most, so that a
// text drawn on every frame is rendered only once.
#pragma once

#include <cstdint>

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

extern TTF_Font *font; // the 12-point text font; null when it could not be opened

// Starts the font library and opens data/arial.ttf at 12 points; failure leaves text undrawn.
// Forgets every kept rendering first.
void openFont();

// Draws text with its top-left corner at (x, y) in the colour (r, g, b), clipped at the
// surface's edges. Draws nothing for an empty text or without a font.
void drawText(SDL_Surface *surface, const char *text, int16_t x, int16_t y, uint8_t r, uint8_t g,
              uint8_t b);

// Releases every kept rendering; called at shutdown, before the library quits.
void forgetRenderedTexts();
