// Shared test helpers: the game started headless, input through the real event queue,
// and pixels read back from the display surface.
#pragma once

#include <SDL.h>
#include <cstdint>
#include <gtest/gtest.h>

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb &) const = default;
};

// Puts every global the game owns back to its start value.
void resetGlobals();

// Pushes a joystick-button or key event onto SDL's queue.
void pushButton(int button, bool down);
void pushKey(SDLKey key, bool down);

// Colour of one pixel of the display surface.
Rgb pixelAt(int x, int y);

// Whether any pixel of the rectangle has the colour.
bool regionHas(int x, int y, int w, int h, Rgb colour);

// A test with the game started as main starts it (headless), shut down afterwards.
class GameTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
};
