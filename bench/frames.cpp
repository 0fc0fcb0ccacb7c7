// The cost of one whole frame of each screen on SDL's dummy video driver, flip included
// and the pacing sleep left out, beside the bare frame (clear and flip only) measured in
// the same run. Run from the game folder (data/ beside it).
//
// A frame of play moves rocks and the hero, and drawing ages the explosions, so every
// iteration of a play or pause scene first writes back a copy of the state taken before
// the loop: the same frame is measured each time, and the explosions keep running (their
// frame counters go back to 0-5 on every iteration). The copy-back is timed with the
// frame and measured on its own as restore/<scene>; the table subtracts it. That costs
// two clock reads less than PauseTiming/ResumeTiming around it would, and the copy-back
// is small (a few kB of vectors whose storage is reused).
#include "scenes.h"

#include "shell/shell.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>

namespace {

constexpr double frameBudgetUs = 16000.0;
constexpr int warmUpFrames = 30; // fills the kept texts and pictures and the mixer's buffers first

void frameBenchmark(benchmark::State &state, Scene scene) {
    setUpScene(scene);
    const bool restores = sceneAdvances(scene);
    const PlayState saved = takePlayState();
    for (int i = 0; i < warmUpFrames; i++) {
        if (restores) restorePlayState(saved);
        runSceneFrame(scene);
    }
    for (auto _ : state) {
        if (restores) restorePlayState(saved);
        runSceneFrame(scene);
    }
}

void restoreBenchmark(benchmark::State &state, Scene scene) {
    setUpScene(scene);
    const PlayState saved = takePlayState();
    runSceneFrame(scene); // leaves the state as a measured frame does
    for (auto _ : state) {
        restorePlayState(saved);
        benchmark::ClobberMemory();
    }
}

// The fastest repetition: the one least disturbed by whatever else ran on the machine.
double fastest(const std::vector<double> &times) {
    return times.empty() ? 0.0 : *std::min_element(times.begin(), times.end());
}

// Google Benchmark's own lines, then a table of medians (and the fastest repetitions): each
// frame against the bare one and against the 16 ms budget.
class FrameTable : public benchmark::ConsoleReporter {
  public:
    // Coloured only on a terminal, so that saved output stays plain text.
    FrameTable() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred) continue;
            const double us = run.GetAdjustedRealTime() * toMicroseconds(run.time_unit);
            const std::string &name = run.run_name.function_name;
            // With repetitions the median and the fastest count; a single run stands for both.
            if (run.run_type == Run::RT_Iteration) {
                if (!medianUs.count(name)) medianUs[name] = fastestUs[name] = us;
            } else if (run.aggregate_name == "median") {
                medianUs[name] = us;
            } else if (run.aggregate_name == "fastest") {
                fastestUs[name] = us;
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        auto bare = medianUs.find("frame/bare");
        if (bare == medianUs.end()) return;
        std::printf("\nWhole frames on the dummy video driver (wall time, median and fastest of the"
                    "\nrepetitions; play and pause with the state copy-back subtracted):\n");
        std::printf("  %-14s %10s %10s %10s %10s %12s\n", "screen", "median us", "fastest us",
                    "restore us", "x bare", "of 16 ms");
        for (Scene scene : allScenes) {
            const std::string name = sceneName(scene);
            auto frame = medianUs.find("frame/" + name);
            if (frame == medianUs.end()) continue;
            double restore = 0;
            if (auto r = medianUs.find("restore/" + name); r != medianUs.end()) restore = r->second;
            const double us = frame->second - restore;
            const double fastestFrame = fastestUs["frame/" + name] - restore;
            std::printf("  %-14s %10.1f %10.1f %10.2f %10.2f %11.2f%%\n", name.c_str(), us,
                        fastestFrame, restore, us / bare->second, 100.0 * us / frameBudgetUs);
        }
    }

  private:
    static double toMicroseconds(benchmark::TimeUnit unit) {
        switch (unit) {
        case benchmark::kNanosecond:
            return 1e-3;
        case benchmark::kMicrosecond:
            return 1.0;
        case benchmark::kMillisecond:
            return 1e3;
        case benchmark::kSecond:
            return 1e6;
        }
        return 1.0;
    }

    std::map<std::string, double> medianUs, fastestUs;
};

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!startHeadless()) return 1;
    for (Scene scene : allScenes) {
        const std::string name = sceneName(scene);
        benchmark::RegisterBenchmark(("frame/" + name).c_str(), frameBenchmark, scene)
            ->Unit(benchmark::kMicrosecond)
            ->ComputeStatistics("fastest", fastest);
        if (sceneAdvances(scene))
            benchmark::RegisterBenchmark(("restore/" + name).c_str(), restoreBenchmark, scene)
                ->Unit(benchmark::kMicrosecond)
                ->ComputeStatistics("fastest", fastest);
    }
    FrameTable table;
    benchmark::RunSpecifiedBenchmarks(&table);
    benchmark::Shutdown();
    shutDown();
    return 0;
}
