// Play driven a frame at a time over stand-in media: every picture a solid colour of
// its own and every sound a second of silence, so the tests see exactly what was drawn
// and played whatever the game's art and sounds are.
#pragma once

#include "support.h"

#include <SDL_mixer.h>

inline constexpr Rgb fieldColour = {0, 0, 96};   // the background
inline constexpr Rgb doorColour = {248, 128, 0}; // the exit door
inline constexpr Rgb heroColour = {0, 248, 248}; // every hero picture

// Colour of picture `frame` of the rock sheet of a kind (Big, Medium, Little).
Rgb sheetColour(int kind, int frame);

// The colour the 16-bit display shows for a colour.
Rgb shown(Rgb colour);

// How many mixing channels are playing a chunk right now.
int playingCount(Mix_Chunk *chunk);

// Stops every sound, so that the next check sees only what follows.
void haltSounds();

// Whether the top 16 rows show exactly the background with the three status texts.
bool statusLineIs(const char *levelText, const char *livesText, const char *scoreText);

// The game started headless with stand-in media installed for the test's length.
class PlayTest : public GameTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A first level as the menu starts one, from a seed, with play on screen.
    void startGame(unsigned seed);
};
