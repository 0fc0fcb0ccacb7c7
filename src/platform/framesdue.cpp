#include "platform/framesdue.h"

#include <algorithm>
#include <cmath>

int framesDue(double &lagMs, double elapsedMs) {
    lagMs += std::max(elapsedMs, 0.0);
    int frames = std::min(int(lagMs / gameFrameMs), mostFramesPerCallback);
    // Whole frames beyond those are dropped; the part of a frame keeps the callbacks' rhythm.
    lagMs = std::fmod(lagMs - frames * gameFrameMs, gameFrameMs);
    return frames;
}
