/*
 * Steps the volume and hands it to the mixer only when the step changed it.
 */
#include "core/state.h"
#include "play/sound.h"

namespace {

void changeVolume(int32_t newVolume) {
    if (newVolume == volume) return;
    volume = newVolume;
    setMixerVolume(volume);
}

} // namespace

int32_t raisedVolume(int32_t from) {
    return from <= 110 ? from + 5 : from;
}

// 10 gives 5 but 9 stays 9, so lowering never takes a volume below zero.
int32_t loweredVolume(int32_t from) {
    return from > 9 ? from - 5 : from;
}

void raiseVolume() {
    changeVolume(raisedVolume(volume));
}

void lowerVolume() {
    changeVolume(loweredVolume(volume));
}
