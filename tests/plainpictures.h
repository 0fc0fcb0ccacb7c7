// The menu and pause screens drawn over plain stand-in pictures: a solid blue background
// and a solid green big rock, so every pixel's expected colour is known whatever the art.
#pragma once

#include "support.h"

#include <vector>

inline constexpr Rgb backgroundColour = {0, 0, 255};
inline constexpr Rgb rockColour = {0, 255, 0};

// The colour the 16-bit display shows for (r, g, b).
Rgb shownColour(uint8_t r, uint8_t g, uint8_t b);

// Smallest rectangle holding every pixel of a colour within a region; w = 0 when none.
struct Box {
    int x, y, w, h;
    bool operator==(const Box &) const = default;
};
Box boxOf(Rgb colour, int x, int y, int w, int h);

// The game started, with the background and the big rock's frame 0 replaced by solid
// pictures for the test's length.
class PlainPicturesTest : public GameTest {
  protected:
    void SetUp() override;
    void TearDown() override;

  private:
    SDL_Surface *realBackground = nullptr;
    SDL_Surface *realRock = nullptr;
};
