// The six sound effects through SDL_mixer: the sound layer under play/sound.h.
#pragma once

struct Mix_Chunk;

extern Mix_Chunk *hitSound;       // a falling rock comes to rest
extern Mix_Chunk *explosionSound; // a rock explodes at the door's height
extern Mix_Chunk *ticSound;       // the walk cycle enters its first picture
extern Mix_Chunk *tacSound;       // the walk cycle enters its fifth picture
extern Mix_Chunk *shoutSound;     // a falling rock hits the hero
extern Mix_Chunk *jumpSound;      // a jump starts

extern bool effectsHeld; // while set no effect plays: a resumed game's recording runs through

// Opens the audio device: 22050 Hz, signed 16-bit, stereo, 128-frame buffer. Failure
// leaves the game silent.
void openAudio();

// Loads the six WAV files from data/; a file that fails leaves its effect silent.
void loadSounds();

// Frees the six effects and closes the audio device; called once at shutdown.
void freeSounds();

// Plays an effect once on the first free mixing channel; a missing effect is skipped.
void playSound(Mix_Chunk *chunk);
