#include "shell/session.h"

#include "core/replay.h"
#include "core/state.h"
#include "platform/controls.h"
#include "platform/recording.h"
#include "platform/signals.h"
#include "shell/options.h"

#include <cstdio>
#include <string>

namespace {

std::string replayPath;        // the recording being replayed, or empty
std::string replayText;        // the recording's text
Replay replay;                 // the recording being replayed, as read from replayText
std::string recordPath;        // the file to record to, or empty
uint32_t recordSeed = 0;       // the seed its header gives
bool recordingOn = false;      // a recording is being written
bool recordingRefused = false; // the file could not be created after start-up

int refuseRecording(const std::string &path, int64_t line, const std::string &problem) {
    std::fprintf(stderr, "skyscree: %s:%lld: %s\n", path.c_str(), static_cast<long long>(line),
                 problem.c_str());
    return 2;
}

int loadReplay(const std::string &path, Recording &recording) {
    std::string problem;
    if (!readRecordingFile(path, replayText, problem)) {
        std::fprintf(stderr, "skyscree: %s: %s\n", path.c_str(), problem.c_str());
        return 2;
    }
    int64_t badLine = 0;
    if (!parseRecording(replayText, recording, badLine, problem))
        return refuseRecording(path, badLine, problem);
    return -1;
}

bool replaying() {
    return !replayPath.empty();
}

bool replayFinished() {
    return replaying() && inputFrames() >= replay.recording.frames;
}

} // namespace

FinalState finalState() {
    return finalStateAt(inputFrames());
}

int openSession(const Options &options, uint32_t &seed) {
    // A stop signal ends the loop after the current frame instead of the process, so that
    // the game shuts down as on EXIT: the recording is closed or the replay's verdict given,
    // and the console's menu takes over.
    catchStopSignals();
    if (options.seedGiven) seed = options.seed;
    if (!options.replay.empty()) {
        replay = {};
        if (int status = loadReplay(options.replay, replay.recording); status >= 0) return status;
        replay.text = replayText;
        seed = replay.recording.seed;
        replayPath = options.replay;
        giveNextFrame(replay);
    }
    if (!options.record.empty()) {
        // The file itself is made only once start-up has succeeded.
        std::string problem;
        if (!recordingPathFree(options.record.c_str(), problem)) {
            std::fprintf(stderr, "skyscree: %s: not recorded: %s\n", options.record.c_str(),
                         problem.c_str());
            return 2;
        }
        recordPath = options.record;
        recordSeed = seed;
        ignoreFileSizeSignal();
    }
    return -1;
}

void beginSession() {
    if (recordPath.empty()) return;
    std::string problem;
    if (!startRecording(recordPath.c_str(), recordSeed, SKYSCREE_VERSION, problem)) {
        std::fprintf(stderr, "skyscree: %s: not recorded: %s\n", recordPath.c_str(),
                     problem.c_str());
        recordingRefused = true;
        return;
    }
    recordingOn = true;
}

bool sessionGoesOn() {
    return !recordingRefused && !stopSignalCaught() && !replayFinished();
}

void endFrame() {
    endInputFrame(collectTakenInput());
    // Input of a frame that its handler did not take is not carried over.
    if (replaying()) giveNextFrame(replay);
}

int closeSession() {
    if (recordingRefused) return 2;
    if (recordingOn) {
        recordingOn = false;
        return finishRecording(finalState()) ? -1 : 2;
    }
    if (!replaying()) return -1;
    const char *path = replayPath.c_str();
    const FinalState now = finalState();
    if (closeRequested() || (stopSignalCaught() && !replayFinished())) {
        std::printf("%s%s: stopped at frame %lld of %lld\n", replayVerdict, path,
                    static_cast<long long>(now.frames),
                    static_cast<long long>(replay.recording.frames));
        return 1;
    }
    if (!replay.recording.closed) {
        std::fflush(stdout);
        std::fprintf(stderr,
                     "skyscree: %s:%lld: no closing line: the recording was cut short; its %lld "
                     "frames were replayed\n",
                     path, static_cast<long long>(replay.recording.lines + 1),
                     static_cast<long long>(now.frames));
        return 2;
    }
    std::string difference = describeDifference(now, replay.recording.end);
    if (!difference.empty()) {
        std::printf("%s%s: differs at the end: %s%s\n", replayVerdict, path,
                    versionNote(replay.recording.gameVersion, SKYSCREE_VERSION).c_str(),
                    difference.c_str());
        return 1;
    }
    std::printf("%s%s: %lld%s\n", replayVerdict, path, static_cast<long long>(now.frames),
                replayMatches);
    return 0;
}
