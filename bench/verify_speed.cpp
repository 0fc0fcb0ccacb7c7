// The checker's speed in one process: each file read and checked, over and over for at least
// the time given, as skyscree-verify does it but for the printing.
//
//   verify_speed SECONDS FILE...      prints frames a second, each file's own and all together
//   verify_speed 0 FILE...            checks each file once: for callgrind's count
//
// Times are the process's CPU time, so that the other work on a shared machine counts less.
#include "platform/recording.h"
#include "verify/check.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Reads and checks the file; its frames, or -1 when it cannot be read or does not match.
int64_t checkFile(const char *path, std::string &text) {
    std::string problem;
    if (!readRecordingFile(path, text, problem)) return -1;
    Check check = checkRecording(path, text, SKYSCREE_VERSION);
    return check.verdict == Verdict::Matches ? check.end.frames : -1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SECONDS FILE...\n", argv[0]);
        return 2;
    }
    const double least = std::atof(argv[1]);
    std::string text;
    int64_t allFrames = 0;
    double allSeconds = 0;
    for (int i = 2; i < argc; i++) {
        int64_t frames = 0, runs = 0;
        const double start = cpuSeconds();
        double spent = 0;
        do {
            int64_t checked = checkFile(argv[i], text);
            if (checked < 0) {
                std::fprintf(stderr, "%s: cannot be read or does not match\n", argv[i]);
                return 1;
            }
            frames += checked;
            runs++;
            spent = cpuSeconds() - start;
        } while (spent < least);
        allFrames += frames;
        allSeconds += spent;
        if (least > 0)
            std::printf("  %-28s %7lld frames  %9.3f ms a check  %12.0f frames a second\n", argv[i],
                        static_cast<long long>(frames / runs), 1e3 * spent / double(runs),
                        double(frames) / spent);
    }
    if (least > 0 && argc > 3)
        std::printf("  %-28s %7s         %9s              %12.0f frames a second\n", "all together",
                    "", "", double(allFrames) / allSeconds);
    return 0;
}
