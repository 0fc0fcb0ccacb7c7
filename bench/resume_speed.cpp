// How long taking a game up again (--resume) keeps the player waiting: the recording's frames
// run through as main runs them before the main loop, without drawing, pacing or sound, up to
// the picture the game then holds on. Timed on the wall clock, start-up and reading left out.
//
//   resume_speed RECORDING FILE      (from the game folder; FILE must not exist, and goes)
#include "platform/recording.h"
#include "shell/options.h"
#include "shell/session.h"
#include "shell/shell.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s RECORDING FILE\n", argv[0]);
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Options options;
    options.resume = argv[1];
    options.record = argv[2];
    uint32_t seed = 0;
    if (int status = openSession(options, seed); status >= 0) return status;
    if (!startUp(seed)) return 2;
    beginSession();
    const auto begun = std::chrono::steady_clock::now();
    runResumedFrames();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
    const long long frames = static_cast<long long>(inputFrames());
    std::printf("  --resume %s: %lld frames run through in %.1f ms (%.2f us a frame), its last "
                "picture shown\n",
                argv[1], frames, ms, frames > 0 ? 1e3 * ms / double(frames) : 0.0);
    const int status = shutDown();
    std::remove(argv[2]);
    return status;
}
