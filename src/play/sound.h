// The sound effects and the volume as the rules use them: no SDL, so that the frame's update
// builds without it. The sound layer plays the effects and sets the mixer; a program
// without sound gives functions that do nothing.
#pragma once

#include <cstdint>

// The six sound effects.
enum class Effect { Hit, Explosion, Tic, Tac, Shout, Jump };

// Plays an effect once on the first free mixing channel; provided by the sound layer.
void playEffect(Effect effect);

// Sets every mixing channel to the volume; provided by the sound layer.
void setMixerVolume(int32_t volume);

// The volume after one press of volume up or down: steps of 5, raised only from 110 or
// less and lowered only from more than 9.
int32_t raisedVolume(int32_t from);
int32_t loweredVolume(int32_t from);

// Step volume by one press and apply it to every mixing channel, when it changed.
void raiseVolume();
void lowerVolume();
