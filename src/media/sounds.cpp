/*
 * Loads six effects into global chunks and plays them through SDL_mixer. openAudio has to come
 * before loadSounds, since the mixer converts each file to the open device's format. playEffect
 * turns an Effect into its chunk and hands it to playSound, where a null chunk stays silent.
 */
#include "media/sounds.h"

#include "play/sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

Mix_Chunk *hitSound = nullptr;
Mix_Chunk *explosionSound = nullptr;
Mix_Chunk *ticSound = nullptr;
Mix_Chunk *tacSound = nullptr;
Mix_Chunk *shoutSound = nullptr;
Mix_Chunk *jumpSound = nullptr;
bool effectsHeld = false;

namespace {

Mix_Chunk *loadSound(const char *path) {
    // The 1 has the mixer close the file once it is read.
    return Mix_LoadWAV_RW(SDL_RWFromFile(path, "rb"), 1);
}

// Taken by reference so that the global itself becomes null and playSound skips it afterwards.
void freeSound(Mix_Chunk *&chunk) {
    Mix_FreeChunk(chunk);
    chunk = nullptr;
}

bool audioOpen() {
    return Mix_QuerySpec(nullptr, nullptr, nullptr) != 0;
}

Mix_Chunk *chunkOf(Effect effect) {
    switch (effect) {
    case Effect::Hit:
        return hitSound;
    case Effect::Explosion:
        return explosionSound;
    case Effect::Tic:
        return ticSound;
    case Effect::Tac:
        return tacSound;
    case Effect::Shout:
        return shoutSound;
    case Effect::Jump:
        return jumpSound;
    }
    return nullptr;
}

} // namespace

void openAudio() {
    Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 128);
}

void loadSounds() {
    hitSound = loadSound("data/hit.wav");
    explosionSound = loadSound("data/explosion.wav");
    ticSound = loadSound("data/tic.wav");
    tacSound = loadSound("data/tac.wav");
    shoutSound = loadSound("data/shout.wav");
    jumpSound = loadSound("data/jump.wav");
}

void freeSounds() {
    freeSound(hitSound);
    freeSound(explosionSound);
    freeSound(ticSound);
    freeSound(tacSound);
    freeSound(shoutSound);
    freeSound(jumpSound);
    Mix_CloseAudio();
}

void playSound(Mix_Chunk *chunk) {
    // Channel -1 takes any free one, 0 means no repeats, and the last -1 sets no time limit.
    if (chunk) Mix_PlayChannelTimed(-1, chunk, 0, -1);
}

void playEffect(Effect effect) {
    // The hold applies only here; a direct playSound call ignores it.
    if (!effectsHeld) playSound(chunkOf(effect));
}

void setMixerVolume(int32_t newVolume) {
    // Without a device the mixer has no channels to set.
    if (audioOpen()) Mix_Volume(-1, newVolume);
}
