// Shared test helpers: the game started headless, input through the real event queue,
// and pixels read back from the display surface.
#pragma once

#include <SDL.h>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb &) const = default;
};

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

// Sets an environment variable for as long as it lives, then puts back what was there.
struct ScopedSetting {
    ScopedSetting(const char *name, const char *value);
    ~ScopedSetting();
    ScopedSetting(const ScopedSetting &) = delete;
    ScopedSetting &operator=(const ScopedSetting &) = delete;

    std::string name;
    std::optional<std::string> before; // the value it had, or none when it was unset
};

// The real game binary run headless in a fresh folder of its own (with the game folder's
// data/ linked in), where SDL's dummy video driver saves each frame shown as a BMP file: a
// test can wait until the game runs, and see what it showed last.
struct ShowingGame {
    pid_t pid = -1;
    std::string folder;
};

// Starts binary with the arguments (each a word of its own), from the working directory's
// data/, in a fresh folder.
ShowingGame startShowingGame(const std::string &binary, const std::vector<std::string> &arguments);

// Waits until the game has shown count frames: false when it ended first, or showed none
// for two minutes.
bool waitForFrames(const ShowingGame &game, int count);

// Waits for the game to end and removes its folder: its exit status, or 128 + the signal
// that ended it; -1 after killing it when it did not end within two minutes. black tells
// whether the last frame it showed was all black.
int waitForEnd(ShowingGame &game, bool &black);

// A test with the game started as main starts it (headless), shut down afterwards.
class GameTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
};
