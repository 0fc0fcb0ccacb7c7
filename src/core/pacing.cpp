// The pacing rules of both loops.
#include "core/pacing.h"

#include <algorithm>
#include <cmath>

uint32_t frameDelay(uint32_t frameStart, uint32_t now) {
    int32_t wait = int32_t(frameMs - (now - frameStart));
    if (wait == 0) return 1;
    if (wait >= 1 && wait <= 99) return uint32_t(wait);
    return 0;
}

int framesDue(double &lagMs, double elapsedMs) {
    const double frame = frameMs;
    lagMs += std::max(elapsedMs, 0.0);
    int frames = std::min(int(lagMs / frame), mostFramesPerCallback);
    // Whole frames beyond those are dropped; the part of a frame keeps the callbacks' rhythm.
    lagMs = std::fmod(lagMs - frames * frame, frame);
    return frames;
}
