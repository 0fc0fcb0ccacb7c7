#include "platform/mainloop.h"

#include "shell/session.h"
#include "shell/shell.h"

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point frameStart = Clock::now(); // when the current frame's budget began

constexpr int holdShowEvery = 16; // looks for a press between showings of a held picture

} // namespace

int runMainLoop(bool fast) {
    // A resumed game keeps its picture up, running no frames, until the player presses:
    // looked for every frame, the picture shown again now and then for a window uncovered.
    for (int looks = 0; holdingForPlayer(); looks++) {
        if (looks % holdShowEvery == 0) showFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(frameMs));
    }
    frameStart = Clock::now();
    while (mainLoopPass()) {
        if (!fast) paceFrame();
        showFrame();
    }
    return shutDown();
}

// The budget is kept in whole milliseconds by frameDelay; the part of a millisecond already
// used is taken off the sleep. Whole-millisecond tick counts alone would make frames anywhere
// from 15 to 17 ms long, depending on where within a millisecond the ticks fall.
void paceFrame() {
    using namespace std::chrono;
    const auto used = Clock::now() - frameStart;
    const auto usedMs = duration_cast<milliseconds>(used);
    if (uint32_t delay = frameDelay(0, uint32_t(usedMs.count())))
        std::this_thread::sleep_for(milliseconds(delay) - (used - usedMs));
    // Measured before the frame is shown, so showing it counts against the next one.
    frameStart = Clock::now();
}
