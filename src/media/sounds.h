// The six sound effects and the volume buttons, through SDL_mixer.
#pragma once

#include <cstdint>

struct Mix_Chunk;

extern Mix_Chunk *hitSound;       // a falling rock comes to rest
extern Mix_Chunk *explosionSound; // a rock explodes at the door's height
extern Mix_Chunk *ticSound;       // the walk cycle enters its first picture
extern Mix_Chunk *tacSound;       // the walk cycle enters its fifth picture
extern Mix_Chunk *shoutSound;     // a falling rock hits the hero
extern Mix_Chunk *jumpSound;      // a jump starts
extern int32_t volume;            // last volume sent by the buttons, 0-128 scale; starts at 120

// Opens the audio device: 22050 Hz, signed 16-bit, stereo, 128-frame buffer. Failure
// leaves the game silent.
void openAudio();

// Loads the six WAV files from data/; a file that fails leaves its effect silent.
void loadSounds();

// Frees the six effects and closes the audio device; called once at shutdown.
void freeSounds();

// Plays an effect once on the first free mixing channel; a missing effect is skipped.
void playSound(Mix_Chunk *chunk);

// The volume after one press of volume up or down: steps of 5, raised only from 110 or
// less and lowered only from more than 9.
int32_t raisedVolume(int32_t from);
int32_t loweredVolume(int32_t from);

// Step volume by one press and apply it to every mixing channel, when it changed.
void raiseVolume();
void lowerVolume();
