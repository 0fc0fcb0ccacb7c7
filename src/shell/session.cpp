#include "shell/session.h"

#include "core/replay.h"
#include "core/state.h"
#include "platform/controls.h"
#include "platform/recording.h"
#include "platform/signals.h"
#include "shell/options.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

std::string replayPath;        // the recording being replayed, or empty
std::string replayText;        // the recording's text
Replay replay;                 // the recording being replayed, as read from replayText
std::string recordPath;        // the file to record to, or empty
uint32_t recordSeed = 0;       // the seed its header gives
bool recordingOn = false;      // a recording is being written
bool recordingRefused = false; // the file could not be created after start-up

// A resumed game: its recording is run through before the main loop, then the game waits
// for the player's first press and goes on live.
enum class Resume { None, CatchingUp, Holding, Live };
Resume resume = Resume::None;
std::string resumePath; // the recording whose game goes on, or empty
std::string resumeText; // its text
Replay resumed;         // its frames as they are run through

int refuseRecording(const std::string &path, int64_t line, const std::string &problem) {
    std::fprintf(stderr, "skyscree: %s:%lld: %s\n", path.c_str(), static_cast<long long>(line),
                 problem.c_str());
    return 2;
}

int loadReplay(const std::string &path, std::string &text, Recording &recording) {
    std::string problem;
    if (!readRecordingFile(path, text, problem)) {
        std::fprintf(stderr, "skyscree: %s: %s\n", path.c_str(), problem.c_str());
        return 2;
    }
    int64_t badLine = 0;
    if (!parseRecording(text, recording, badLine, problem))
        return refuseRecording(path, badLine, problem);
    return -1;
}

bool replaying() {
    return !replayPath.empty();
}

bool replayFinished() {
    return replaying() && inputFrames() >= replay.recording.frames;
}

// Loads the recording whose game goes on: only one of this version's is taken up, since
// another version's rules may play its frames otherwise.
int loadResumed(const std::string &path) {
    resumed = {};
    if (int status = loadReplay(path, resumeText, resumed.recording); status >= 0) return status;
    const Recording &recording = resumed.recording;
    if (recording.gameVersion != SKYSCREE_VERSION) {
        std::fprintf(stderr,
                     "skyscree: %s: not resumed: recorded by version %s, this is %s; a game "
                     "goes on only in the version that began it\n",
                     path.c_str(), recording.gameVersion.c_str(), SKYSCREE_VERSION);
        return 2;
    }
    // The same version writes one format: another came from elsewhere than this game.
    if (recording.format != recordingFormat) {
        std::fprintf(stderr,
                     "skyscree: %s: not resumed: written in format %d, and this version writes "
                     "format %d; a game goes on only as it began\n",
                     path.c_str(), int(recording.format), int(recordingFormat));
        return 2;
    }
    resumed.text = resumeText;
    resumePath = path;
    return -1;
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
        if (int status = loadReplay(options.replay, replayText, replay.recording); status >= 0)
            return status;
        replay.text = replayText;
        seed = replay.recording.seed;
        replayPath = options.replay;
        giveNextFrame(replay);
    }
    if (!options.resume.empty()) {
        if (int status = loadResumed(options.resume); status >= 0) return status;
        seed = resumed.recording.seed;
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
    // A resumed game's file begins with the recording's lines as they are; a last line cut
    // short in the writing is left out, as the reader leaves it out.
    const bool started =
        resumePath.empty()
            ? startRecording(recordPath.c_str(), recordSeed, SKYSCREE_VERSION, problem)
            : startRecordingFrom(recordPath.c_str(),
                                 std::string_view(resumeText).substr(0, resumed.recording.inputTo),
                                 problem);
    if (!started) {
        std::fprintf(stderr, "skyscree: %s: not recorded: %s\n", recordPath.c_str(),
                     problem.c_str());
        recordingRefused = true;
        return;
    }
    recordingOn = true;
    if (!resumePath.empty()) resume = Resume::CatchingUp;
}

bool resumingGame() {
    return resume == Resume::CatchingUp;
}

bool giveResumedFrame() {
    if (resume != Resume::CatchingUp) return false;
    if (giveNextFrame(resumed)) return true;
    // The recording's last frame has run: the player's input from here on, once pressed.
    takeLiveInput();
    resume = Resume::Holding;
    std::printf("resumed %s: %lld frames run through; the game goes on at the first key\n",
                resumePath.c_str(), static_cast<long long>(inputFrames()));
    std::fflush(stdout);
    return false;
}

bool holdingForPlayer() {
    // A game left by EXIT in its last frame has nothing to wait for.
    if (resume == Resume::Holding && (quitRequested || stopSignalCaught() || playerPressWaiting()))
        resume = Resume::Live;
    return resume == Resume::Holding;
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
