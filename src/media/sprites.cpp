#include "media/sprites.h"

#include "shell/shell.h"

#include <SDL.h>

SDL_Surface *backgroundImage = nullptr;
SDL_Surface *exitImage = nullptr;
SDL_Surface *heroFrames[heroFrameCount] = {};
SDL_Surface *bigRockFrames[rockFrameCount] = {};
SDL_Surface *mediumRockFrames[rockFrameCount] = {};
SDL_Surface *littleRockFrames[rockFrameCount] = {};

namespace {

SDL_Surface *newFrame(int w, int h) {
    return SDL_CreateRGBSurface(SDL_SRCCOLORKEY, w, h, 16, 0, 0, 0, 0);
}

// Magenta is transparent. The key is mapped with the display's format, which is the
// frames' own 16-bit layout.
void setMagentaKey(SDL_Surface *frame) {
    SDL_SetColorKey(frame, SDL_SRCCOLORKEY, SDL_MapRGB(screen->format, 255, 0, 255));
}

// Copies the top-left w x h of a file onto a new surface; a missing file leaves it black.
SDL_Surface *loadPicture(const char *path, int w, int h, bool keyed) {
    SDL_Surface *sheet = SDL_LoadBMP(path);
    SDL_Surface *picture = newFrame(w, h);
    if (sheet && picture) {
        SDL_Rect cell = {0, 0, Uint16(w), Uint16(h)};
        SDL_BlitSurface(sheet, &cell, picture, nullptr);
    }
    if (picture && keyed) setMagentaKey(picture);
    SDL_FreeSurface(sheet);
    return picture;
}

// Cuts a strip of count cells, each w x h from left to right, into frames.
// A missing file leaves every frame null; cells beyond the file's edge stay black.
void loadStrip(const char *path, SDL_Surface **frames, int count, int w, int h) {
    SDL_Surface *sheet = SDL_LoadBMP(path);
    if (!sheet) return;
    for (int i = 0; i < count; i++) {
        frames[i] = newFrame(w, h);
        if (!frames[i]) continue;
        SDL_Rect cell = {Sint16(w * i), 0, Uint16(w), Uint16(h)};
        SDL_BlitSurface(sheet, &cell, frames[i], nullptr);
        setMagentaKey(frames[i]);
    }
    SDL_FreeSurface(sheet);
}

void freeStrip(SDL_Surface **frames, int count) {
    for (int i = 0; i < count; i++) {
        if (frames[i]) SDL_FreeSurface(frames[i]);
        frames[i] = nullptr;
    }
}

} // namespace

void loadImages() {
    backgroundImage = loadPicture("data/back.bmp", 320, 240, false);
    exitImage = loadPicture("data/exit.bmp", 16, 16, true);
    loadStrip("data/hero.bmp", heroFrames, heroFrameCount, 16, 16);
    loadStrip("data/rock-big.bmp", bigRockFrames, rockFrameCount, 32, 16);
    loadStrip("data/rock-med.bmp", mediumRockFrames, rockFrameCount, 16, 16);
    loadStrip("data/rock-lit.bmp", littleRockFrames, rockFrameCount, 8, 16);
}

void freeImages() {
    if (exitImage) SDL_FreeSurface(exitImage);
    exitImage = nullptr;
    freeStrip(heroFrames, heroFrameCount);
    freeStrip(bigRockFrames, rockFrameCount);
    freeStrip(mediumRockFrames, rockFrameCount);
    freeStrip(littleRockFrames, rockFrameCount);
    if (backgroundImage) SDL_FreeSurface(backgroundImage);
    backgroundImage = nullptr;
}
