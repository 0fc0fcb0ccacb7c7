/*
 * Swaps the background and the first big rock picture for solid ones in the screen's pixel format,
 * and reads colours back as that format shows them. The swap follows GameTest::SetUp because it
 * needs the screen and the real pictures. The real ones return before GameTest::TearDown runs.
 */
#include "plainpictures.h"

#include "media/sprites.h"
#include "platform/display.h"
#include "shell/shell.h"

#include <algorithm>

namespace {

SDL_Surface *solid(int w, int h, Rgb colour) {
    SDL_Surface *s = SDL_CreateRGBSurface(0, w, h, 16, screen->format->Rmask, screen->format->Gmask,
                                          screen->format->Bmask, 0);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, colour.r, colour.g, colour.b));
    return s;
}

} // namespace

Rgb shownColour(uint8_t r, uint8_t g, uint8_t b) {
    Rgb colour;
    SDL_GetRGB(SDL_MapRGB(screen->format, r, g, b), screen->format, &colour.r, &colour.g,
               &colour.b);
    return colour;
}

Box boxOf(Rgb colour, int x, int y, int w, int h) {
    // The edges start inside out: the first match sets all four, and no match leaves right below
    // left. A lone pixel at (7, 9) gives {7, 9, 1, 1}.
    int left = x + w, top = y + h, right = x - 1, bottom = y - 1;
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
            if (pixelAt(i, j) == colour) {
                left = std::min(left, i);
                right = std::max(right, i);
                top = std::min(top, j);
                bottom = std::max(bottom, j);
            }
    if (right < left) return {0, 0, 0, 0};
    return {left, top, right - left + 1, bottom - top + 1};
}

void PlainPicturesTest::SetUp() {
    GameTest::SetUp();
    if (HasFatalFailure()) return;
    realBackground = backgroundImage;
    realRock = bigRockFrames[0];
    backgroundImage = solid(320, 240, backgroundColour);
    bigRockFrames[0] = solid(32, 16, rockColour);
}

void PlainPicturesTest::TearDown() {
    SDL_FreeSurface(backgroundImage);
    SDL_FreeSurface(bigRockFrames[0]);
    backgroundImage = realBackground;
    bigRockFrames[0] = realRock;
    GameTest::TearDown();
}
