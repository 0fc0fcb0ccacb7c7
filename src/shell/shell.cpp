#include "shell/shell.h"

#include "media/sounds.h"
#include "media/sprites.h"
#include "media/text.h"
#include "platform/controls.h"
#include "platform/handover.h"
#include "platform/recording.h"
#include "platform/window.h"
#include "play/play.h"
#include "screens/screens.h"
#include "shell/options.h"
#include "shell/state.h"

#include <SDL.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <thread>

SDL_Surface *screen = nullptr;

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point frameStart; // when the current frame's budget began

bool fail(const char *what) {
    std::fprintf(stderr, "skyscree: %s: %s\n", what, SDL_GetError());
    return false;
}

constexpr std::streamsize largestRecording = 16 << 20; // bytes

std::string replayPath;                    // the recording being replayed, or empty
std::string recordPath;                    // the file to record to, or empty
uint32_t recordSeed = 0;                   // the seed its header gives
bool recordingOn = false;                  // a recording is being written
bool recordingRefused = false;             // the file could not be created after start-up
volatile std::sig_atomic_t stopSignal = 0; // SIGINT or SIGTERM caught during a session

void onStopSignal(int signal) {
    stopSignal = signal;
}

// SIGINT and SIGTERM end the loop after the current frame instead of the process, so that
// the recording is closed or the replay's verdict given first.
void catchStopSignals() {
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void endByStopSignal() {
    if (!stopSignal) return;
    std::signal(stopSignal, SIG_DFL);
    std::raise(stopSignal);
}

int refuseRecording(const std::string &path, int64_t line, const std::string &problem) {
    std::fprintf(stderr, "skyscree: %s:%lld: %s\n", path.c_str(), static_cast<long long>(line),
                 problem.c_str());
    return 2;
}

int loadReplay(const std::string &path, Recording &recording) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "skyscree: %s: cannot read: %s\n", path.c_str(), std::strerror(errno));
        return 2;
    }
    // Read a piece at a time, so that a small file costs little and a huge one is refused
    // once it passes the bound.
    std::string text;
    char piece[1 << 16];
    while (file.read(piece, sizeof piece), file.gcount() > 0) {
        text.append(piece, size_t(file.gcount()));
        if (std::streamsize(text.size()) > largestRecording)
            return refuseRecording(path, 1, "larger than 16 MiB, more than any game records");
    }
    if (file.bad()) {
        std::fprintf(stderr, "skyscree: %s: cannot read\n", path.c_str());
        return 2;
    }
    int64_t badLine = 0;
    std::string problem;
    if (!parseRecording(text, recording, badLine, problem))
        return refuseRecording(path, badLine, problem);
    return -1;
}

// The closing line of a recording, or a replay's verdict: 0 it matches, 1 it differs or was
// stopped, 2 the recording had no closing line or the recorder failed; -1 without a session.
int closeSession() {
    if (recordingRefused) return 2;
    if (recordingOn) {
        recordingOn = false;
        return finishRecording(finalState()) ? -1 : 2;
    }
    if (replayPath.empty()) return -1;
    const Recording &recording = replayedRecording();
    const char *path = replayPath.c_str();
    const FinalState now = finalState();
    if (replayStopped() || (stopSignal && !replayFinished())) {
        std::printf("replay %s: stopped at frame %lld of %lld\n", path,
                    static_cast<long long>(now.frames), static_cast<long long>(recording.frames));
        return 1;
    }
    if (!recording.closed) {
        std::fflush(stdout);
        std::fprintf(stderr,
                     "skyscree: %s:%lld: no closing line: the recording was cut short; its %lld "
                     "frames were replayed\n",
                     path, static_cast<long long>(recording.lines + 1),
                     static_cast<long long>(now.frames));
        return 2;
    }
    std::string difference = describeDifference(now, recording.end);
    if (!difference.empty()) {
        std::printf("replay %s: differs at the end: %s\n", path, difference.c_str());
        return 1;
    }
    std::printf("replay %s: %lld frames, matches\n", path, static_cast<long long>(now.frames));
    return 0;
}

} // namespace

FinalState finalState() {
    // The generator's next draw stands for the number of draws made; nothing in the game
    // draws after this.
    uint64_t checksum = stateChecksum({hero, exitDoor, fallingRocks, landedRocks, menuBigRockX,
                                       menuBigRockY, menuRocks, explosions, std::rand()});
    return {inputFrames(), screenState, level, lives, score, volume, highScores, checksum};
}

uint32_t clockSeed() {
    return uint32_t(std::time(nullptr));
}

bool startUp(uint32_t seed) {
    for (int32_t value : defaultHighScores) highScores.push_back(value);
    // The screens discard quit events, so SDL must not turn SIGINT and SIGTERM into them:
    // left alone, the signals end the game as they end any program.
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
    setDesktopDefaults();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) return fail("cannot start SDL");
    // Audio is started on its own: without it the game runs silently rather than not at all.
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    SDL_WM_SetCaption("SKYSCREE", "SKYSCREE");
    screen = SDL_SetVideoMode(320, 240, 16, 0);
    if (!screen) return fail("cannot open the display");
    if (!openControls()) return fail("cannot open joystick 0");
    SDL_ShowCursor(0);
    openAudio();
    openFont();
    loadImages();
    loadSounds();
    std::srand(seed);
    frameStart = Clock::now();
    return true;
}

int openSession(const Options &options, uint32_t &seed) {
    seed = options.seedGiven ? options.seed : clockSeed();
    if (!options.replay.empty()) {
        Recording recording;
        if (int status = loadReplay(options.replay, recording); status >= 0) return status;
        seed = recording.seed;
        startReplay(std::move(recording));
        replayPath = options.replay;
        catchStopSignals();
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
        catchStopSignals();
        // Past a file-size limit a write then fails, and the recorder says so, instead of the
        // signal ending the game.
        std::signal(SIGXFSZ, SIG_IGN);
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
    return !recordingRefused && !stopSignal && !replayFinished() && !replayStopped();
}

void endFrame() {
    endInputFrame();
}

void runFrame() {
    SDL_FillRect(screen, nullptr, 0);
    switch (screenState) {
    case Intro:
        runIntro();
        break;
    case Menu:
        runMenu();
        break;
    case Play:
        runPlay();
        break;
    case Pause:
        runPause();
        break;
    }
}

uint32_t frameDelay(uint32_t frameStart, uint32_t now) {
    int32_t wait = int32_t(frameBudget - (now - frameStart));
    if (wait == 0) return 1;
    if (wait >= 1 && wait <= 99) return uint32_t(wait);
    return 0;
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
    // Measured before the flip, so showing this frame counts against the next one.
    frameStart = Clock::now();
}

void showFrame() {
    SDL_Flip(screen);
}

int shutDown() {
    int verdict = closeSession();
    SDL_FillRect(screen, nullptr, 0);
    SDL_Flip(screen);
    closeControls();
    freeSounds();
    forgetPlayfieldPictures();
    freeImages();
    forgetRenderedTexts();
    SDL_Quit();
    int handedOver = handOverToConsoleMenu();
    endByStopSignal();
    return verdict >= 0 ? verdict : handedOver;
}
