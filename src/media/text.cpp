#include "media/text.h"

#include <SDL.h>
#include <SDL_ttf.h>

TTF_Font *font = nullptr;

void openFont() {
    TTF_Init();
    font = TTF_OpenFont("data/arial.ttf", 12);
}

void drawText(SDL_Surface *surface, const char *text, int16_t x, int16_t y, uint8_t r, uint8_t g,
              uint8_t b) {
    // The font library cannot render without a font.
    if (!font) return;
    SDL_Color colour = {r, g, b, 0};
    SDL_Surface *rendered = TTF_RenderText_Solid(font, text, colour);
    SDL_Rect place = {x, y, 0, 0};
    // An empty text renders nothing; the blit and the release both ignore a missing surface.
    SDL_BlitSurface(rendered, nullptr, surface, &place);
    SDL_FreeSurface(rendered);
}
