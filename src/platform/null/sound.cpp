// No sound: the effects are not played and the volume reaches no mixer.
#include "play/sound.h"

void playEffect(Effect) {}

void setMixerVolume(int32_t) {}
