// What recording costs the frames it falls in. The typical frame of play, run as the main
// loop runs it (runFrame, endFrame, showFrame) and paced to the 16 ms budget, first for a
// while without recording, then as long again recording to a file; the right button goes
// down and up on alternate frames, so that every frame writes a line. The recording is
// written out to the disk once a second, in whichever frame that second ends.
//
//   record_cost SECONDS FILE      (from the game folder; FILE must not exist)
//
// For each run it prints the frames' times without the pacing sleep: median, 99th
// percentile and worst, and the five worst frames; then endFrame alone (where the recorder
// writes): its median and worst, and how many times it took over a millisecond.
#include "scenes.h"

#include "platform/controls.h"
#include "platform/mainloop.h"
#include "platform/recording.h"
#include "shell/session.h"
#include "shell/shell.h"

#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

void pushRight(bool down) {
    SDL_Event event = {};
    event.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    event.jbutton.button = Uint8(padButtonOf(ButtonRight));
    event.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
}

// Runs paced frames of the scene for the given time; returns each frame's time and its
// endFrame's, in microseconds.
void runFrames(double seconds, const PlayState &saved, std::vector<double> &frames,
               std::vector<double> &ends) {
    const Clock::time_point stop = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(seconds));
    for (long i = 0; Clock::now() < stop; i++) {
        restorePlayState(saved);
        pushRight(i % 2 == 0);
        Clock::time_point begun = Clock::now();
        runFrame();
        Clock::time_point ending = Clock::now();
        endFrame();
        Clock::time_point ended = Clock::now();
        showFrame();
        frames.push_back(microseconds(Clock::now() - begun));
        ends.push_back(microseconds(ended - ending));
        paceFrame();
    }
}

void report(const char *what, std::vector<double> frames, std::vector<double> ends) {
    std::sort(frames.begin(), frames.end());
    std::sort(ends.begin(), ends.end());
    const size_t n = frames.size();
    const long slowEnds =
        std::count_if(ends.begin(), ends.end(), [](double t) { return t > 1000; });
    std::printf("  %s, %zu frames: median %.1f us, 99th percentile %.1f us, worst %.1f us; five "
                "worst:",
                what, n, frames[n / 2], frames[std::min(n - 1, n * 99 / 100)], frames[n - 1]);
    for (size_t i = n; i > n - std::min<size_t>(5, n); i--) std::printf(" %.0f", frames[i - 1]);
    std::printf("\n    endFrame alone: median %.1f us, worst %.1f us, over 1 ms in %ld frames\n",
                ends[n / 2], ends[n - 1], slowEnds);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3 || std::atof(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: %s SECONDS FILE\n", argv[0]);
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    const char *path = argv[2];
    if (!startHeadless()) return 1;
    setUpScene(Scene::PlayTypical);
    const PlayState saved = takePlayState();

    std::vector<double> frames, ends;
    runFrames(seconds, saved, frames, ends);
    report("not recording", frames, ends);

    std::string problem;
    if (!startRecording(path, 1, "bench", problem)) {
        std::fprintf(stderr, "record_cost: %s: %s\n", path, problem.c_str());
        return 1;
    }
    frames.clear();
    ends.clear();
    runFrames(seconds, saved, frames, ends);
    report("recording", frames, ends);
    finishRecording(finalState());
    std::remove(path);
    shutDown();
    return 0;
}
