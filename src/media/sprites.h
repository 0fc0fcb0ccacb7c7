// The game's pictures: BMP strips cut into one surface per frame at start-up.
#pragma once

#include <cstdint>

struct SDL_Surface;

inline constexpr int heroFrameCount =
    18; // 0 standing right, 1-8 walking right, 9 standing left, 10-17 walking left
inline constexpr int rockFrameCount = 8; // 0 the whole rock, 1-5 breaking apart, 6-7 unused

extern SDL_Surface *backgroundImage;                  // 320x240, drawn under play and menu
extern SDL_Surface *exitImage;                        // 16x16 exit door, magenta transparent
extern SDL_Surface *heroFrames[heroFrameCount];       // 16x16 each; null when hero.bmp is missing
extern SDL_Surface *bigRockFrames[rockFrameCount];    // 32x16 each; frame 0 is also the floor tile
extern SDL_Surface *mediumRockFrames[rockFrameCount]; // 16x16 each
extern SDL_Surface *littleRockFrames[rockFrameCount]; // 8x16 each

// Loads the six BMP files from data/ and cuts them into frames; needs the display open.
void loadImages();

// Releases every surface that loadImages made; called once at shutdown.
void freeImages();

// Draws a whole sprite on the screen with its top-left corner at (x, y), clipped at the
// screen's edges; a sprite that failed to load draws nothing. Called by the play field and
// the menu.
void drawSprite(SDL_Surface *sprite, int32_t x, int32_t y);
