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

// Pushes onto SDL's queue the desktop pad's button for a console button; a console button
// without a role is pressed as the pad's Guide button, which has none either.
void pushButton(int button, bool down);

// Pushes a key, a pad button (standard layout), a move of a pad axis or a quit event (what
// closing the window sends) onto SDL's queue.
void pushKey(SDLKey key, bool down, SDLMod mod = KMOD_NONE);
void pushPadButton(int pad, bool down);
void pushStick(int axis, int value);
void pushQuit();

inline constexpr int padGuide = 5; // the pad's Guide button, which has no role in the game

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
