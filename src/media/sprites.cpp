#include "media/sprites.h"

#include "platform/display.h"
#include "play/field.h"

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

Uint32 readLittleEndian(const Uint8 *bytes, int count) {
    Uint32 value = 0;
    for (int i = count - 1; i >= 0; i--) value = value << 8 | bytes[i];
    return value;
}

// The most pixels a picture may declare: 16 MB at 32 bits, a quarter of the console's
// memory. The game's largest picture is the 320 x 240 background, and a larger file only
// gives its top-left corner.
constexpr Sint64 mostPixels = 2048 * 2048;

// Whether a BMP file's declared picture is one to load. SDL allocates and clears the whole
// declared picture before it reads the first row, so a header of a few bytes could cost
// gigabytes before the load fails for want of data, or succeeds: a run-length encoded
// picture may rightly be far smaller than its pixels. So the declared size is bounded
// whatever the encoding, and an unencoded picture must also be long enough for its rows.
// Anything this cannot read is left for SDL to judge.
bool holdsDeclaredPixels(SDL_RWops *file) {
    Sint64 size = SDL_RWseek(file, 0, RW_SEEK_END);
    SDL_RWseek(file, 0, RW_SEEK_SET);
    Uint8 header[34] = {};
    size_t got = SDL_RWread(file, header, 1, sizeof header);
    SDL_RWseek(file, 0, RW_SEEK_SET);
    if (got < 26 || header[0] != 'B' || header[1] != 'M') return true;
    Sint64 width, height, bits;
    bool encoded = false;
    if (readLittleEndian(header + 14, 4) == 12) { // the old OS/2 header: 16-bit sizes
        width = readLittleEndian(header + 18, 2);
        height = readLittleEndian(header + 20, 2);
        bits = readLittleEndian(header + 24, 2);
    } else {
        if (got < 34) return true;
        Uint32 compression = readLittleEndian(header + 30, 4);
        encoded = compression == 1 || compression == 2; // run-length encoded
        width = Sint32(readLittleEndian(header + 18, 4));
        height = Sint32(readLittleEndian(header + 22, 4));
        bits = readLittleEndian(header + 28, 2);
    }
    // A negative height is a picture stored top-down.
    Sint64 columns = width < 0 ? -width : width;
    Sint64 rows = height < 0 ? -height : height;
    if (columns * rows > mostPixels) return false;
    Sint64 rowBytes = columns * bits / 8;
    return encoded || size < 0 || rowBytes == 0 || rows <= size / rowBytes;
}

// Loads a BMP file, or gives null when it is missing or cannot be a picture.
SDL_Surface *loadSheet(const char *path) {
    SDL_RWops *file = SDL_RWFromFile(path, "rb");
    if (!file) return nullptr;
    if (!holdsDeclaredPixels(file)) {
        SDL_RWclose(file);
        return nullptr;
    }
    return SDL_LoadBMP_RW(file, 1);
}

// Copies the top-left w x h of a file onto a new surface; a missing file leaves it black.
SDL_Surface *loadPicture(const char *path, int w, int h, bool keyed) {
    SDL_Surface *sheet = loadSheet(path);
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
    SDL_Surface *sheet = loadSheet(path);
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
    backgroundImage = loadPicture("data/back.bmp", screenWidth, screenHeight, false);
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

void drawSprite(SDL_Surface *sprite, int32_t x, int32_t y) {
    if (!sprite) return;
    SDL_Rect at = {Sint16(x), Sint16(y), 0, 0};
    SDL_BlitSurface(sprite, nullptr, screen, &at);
}
