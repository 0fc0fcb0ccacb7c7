// The soak: the game's real frame run headless for hours of play under a seeded random
// player who presses and holds buttons in bursts as a person would, with the game's
// invariants checked after every frame.
//
//   soak SEED FRAMES [RECORDING [SCREENS]]   (from the game folder, so that data/ is found)
//
// Each pass is runFrame() and showFrame(), as in the main loop, without paceFrame()'s sleep.
// A menu EXIT ends the game as it would, and the run goes on with the game started afresh,
// seeded from the player's own generator. Every game is recorded, each over the last, to
// RECORDING (soak-SEED.rec when not given). Prints each door reached and what the run went
// through; on a broken invariant it prints "seed=N frame=F" with the rule and exits with 1,
// keeping the recording of the game up to that frame for `skyscree --replay`; the same seed
// run for at least F frames repeats it. Without RECORDING, the recording is removed after a
// run that held. With SCREENS, every frame's screen is hashed and each 500 frames' hashes are
// written to that file as one line, so that runs of two builds can be compared pixel for pixel.
#include "invariants.h"
#include "support.h"

#include "core/frame.h"
#include "core/state.h"
#include "media/sounds.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "platform/recording.h"
#include "play/sound.h"
#include "screens/screens.h"
#include "shell/session.h"
#include "shell/shell.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::mt19937 dice; // the player's own generator; the game's rand() is seeded apart

unsigned runSeed = 0;     // for the report of a hang
long currentFrame = 0;    // 1-based number of the frame being run
constexpr int hangAt = 5; // seconds one frame may take before the run is taken as hung

int roll(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(dice);
}

bool chance(double p) {
    return std::bernoulli_distribution(p)(dice);
}

int anyAction() {
    return roll(ButtonActionFirst, ButtonActionLast);
}

// Buttons pressed together, in this order, and held for a number of frames.
struct Burst {
    std::vector<int> buttons;
    int frames;
};

// Looks at the title for a while, then mostly an action button.
Burst titleBurst() {
    if (chance(0.5)) return {{}, roll(10, 60)};
    if (chance(0.8)) return {{anyAction()}, roll(3, 20)};
    return {{roll(0, buttonCount - 1)}, roll(2, 30)};
}

// Mostly PLAY; now and then EXIT, by toggling first or by Down and an action at once.
Burst menuBurst() {
    if (chance(0.2)) return {{}, roll(5, 60)};
    int toggle = chance(0.5) ? ButtonUp : ButtonDown;
    if (menuChoice != 0) {
        if (chance(0.9)) return {{toggle}, roll(3, 10)};
        return {{anyAction()}, roll(3, 10)};
    }
    double r = std::uniform_real_distribution<double>(0, 1)(dice);
    if (r < 0.80) return {{anyAction()}, roll(3, 15)};
    if (r < 0.90) return {{toggle}, roll(3, 10)};
    if (r < 0.97) return {{ButtonDown, anyAction()}, roll(3, 10)};
    return {{roll(0, buttonCount - 1)}, roll(2, 20)};
}

// A walk, holding jump now and then so that piles are climbed on the way.
Burst walk(int direction, double jumpChance, int low, int high) {
    Burst burst = {{direction}, roll(low, high)};
    if (chance(jumpChance)) burst.buttons.push_back(anyAction());
    return burst;
}

// Whether the rock in flight is low enough, and between the hero and x, that walking to x
// would take the hero under it.
bool rockInTheWay(int32_t x) {
    if (fallingRocks.empty()) return false;
    const Rock &rock = fallingRocks[0];
    int32_t low = std::min(hero.x, x) - 16, high = std::max(hero.x, x) + 16;
    return rock.y > hero.y - 100 && rock.x + rockSize > low && rock.x < high;
}

// The y at which the hero would stand with its left edge at x: on the highest landed rock
// under it, or on the floor.
int32_t standingY(int32_t x) {
    int32_t y = 208;
    for (const Rock &rock : landedRocks)
        if (x > rock.x - 16 && x < rock.x + rockSize && rock.y - 16 < y) y = rock.y - 16;
    return y;
}

// Whether the hero can walk from where it is to x, jumping up at most one row at a time.
bool reachable(int32_t x) {
    int32_t step = x > hero.x ? 2 : -2;
    int32_t y = hero.y;
    for (int32_t at = hero.x; at != x && at + step >= 0 && at + step <= 304; at += step) {
        int32_t next = standingY(at + step);
        if (next < y - 16) return false;
        y = next;
    }
    return true;
}

// The highest place the hero can walk to, the nearest to the door among equals: where a
// player waits for the piles to grow into steps up to the door.
int32_t highestReachable() {
    int32_t best = hero.x, bestY = standingY(hero.x);
    for (int32_t step : {-2, 2}) {
        int32_t y = hero.y;
        for (int32_t at = hero.x + step; at >= 0 && at <= 304; at += step) {
            int32_t next = standingY(at);
            if (next < y - 16) break;
            y = next;
            bool nearer = std::abs(at - exitDoor.x) < std::abs(best - exitDoor.x);
            if (y < bestY || (y == bestY && nearer)) best = at, bestY = y;
        }
    }
    return best;
}

// Walks to x holding jump, or jumps on the spot when there.
Burst goTo(int32_t x) {
    if (x < hero.x - 4) return walk(ButtonLeft, 0.8, 4, 30);
    if (x > hero.x + 4) return walk(ButtonRight, 0.8, 4, 30);
    return {{anyAction()}, roll(3, 12)};
}

// Mostly towards the door, or as high as it can get on the way, unless the rock in flight
// is in the way; sometimes a pause, the volume, a stray button, standing still or a stroll.
Burst playBurst() {
    double r = std::uniform_real_distribution<double>(0, 1)(dice);
    if (r < 0.004) return {{ButtonStart}, roll(2, 10)};
    if (r < 0.02) return {{chance(0.5) ? ButtonVolumeUp : ButtonVolumeDown}, roll(3, 40)};
    if (r < 0.03) return {{roll(0, buttonCount - 1)}, roll(1, 20)};
    if (r < 0.12) return {{}, roll(3, 30)};
    if (r < 0.85) {
        int32_t target = reachable(exitDoor.x) ? exitDoor.x : highestReachable();
        if (rockInTheWay(target)) return {{}, roll(3, 15)};
        return goTo(target);
    }
    return walk(chance(0.5) ? ButtonLeft : ButtonRight, 0.4, 5, 30);
}

// Waits a little, then mostly resumes; a fifth of the time abandons the game.
Burst pauseBurst() {
    if (chance(0.3)) return {{}, roll(10, 60)};
    double r = std::uniform_real_distribution<double>(0, 1)(dice);
    if (r < 0.75) return {{ButtonStart}, roll(2, 12)};
    if (r < 0.95) return {{ButtonSelect}, roll(2, 12)};
    return {{roll(0, buttonCount - 1)}, roll(2, 20)};
}

// The rock in flight is over the hero or about to be, and in sight.
bool rockOverhead() {
    if (fallingRocks.empty()) return false;
    const Rock &rock = fallingRocks[0];
    return rock.y > -16 && rock.y < hero.y && hero.x > rock.x - 20 &&
           hero.x < rock.x + rockSize + 4;
}

// Walks out from under the rock in flight: to the side the hero can walk to, or when both
// or neither can be, the shorter way the screen's edges allow.
Burst dodge() {
    const Rock &rock = fallingRocks[0];
    int32_t left = rock.x - 16, right = rock.x + rockSize;
    bool leftOpen = left >= 0 && reachable(left);
    bool rightOpen = right <= 304 && reachable(right);
    if (leftOpen == rightOpen) {
        leftOpen = left >= 0 && (right > 304 || hero.x - left < right - hero.x);
        rightOpen = !leftOpen;
    }
    return walk(leftOpen ? ButtonLeft : ButtonRight, 0.7, 8, 24);
}

struct Player {
    bool held[buttonCount] = {};
    int framesLeft = 0;
    bool dodging = false;
    double alertness = 0.1; // chance per frame of noticing a rock overhead, drawn per game

    bool holding() const {
        for (bool h : held)
            if (h) return true;
        return false;
    }

    void release() {
        for (int button = 0; button < buttonCount; button++)
            if (held[button]) pushButton(button, false), held[button] = false;
    }

    void take(const Burst &burst) {
        release();
        for (int button : burst.buttons) {
            pushButton(button, true);
            held[button] = true;
        }
        framesLeft = burst.frames;
    }

    // Some games are played carelessly and end soon; most are played with care and last.
    void newGame() {
        alertness = chance(0.25) ? 0.01 : std::uniform_real_distribution<double>(0.1, 0.5)(dice);
    }

    // Presses and releases buttons for the coming frame.
    void act() {
        if (screenState == Play && !dodging && rockOverhead() && chance(alertness)) {
            take(dodge());
            dodging = true;
            return;
        }
        if (--framesLeft > 0) return;
        dodging = false;
        // Fingers come off the buttons for a moment between bursts.
        if (holding()) {
            release();
            framesLeft = roll(1, 6);
            return;
        }
        switch (screenState) {
        case Intro:
            take(titleBurst());
            break;
        case Menu:
            take(menuBurst());
            break;
        case Play:
            take(playBurst());
            break;
        case Pause:
            take(pauseBurst());
            break;
        }
    }
};

// How many columns of the field hold ten rocks.
int fullColumns() {
    std::map<int32_t, int> rocksOfColumn;
    int full = 0;
    for (const Rock &rock : landedRocks)
        if (++rocksOfColumn[rock.x] == 10) full++;
    return full;
}

// What the run went through, gathered from the state before and after each frame.
struct Tally {
    long framesOn[4] = {};
    long gamesStarted = 0, gamesLost = 0, pauses = 0, abandoned = 0, exits = 0;
    long doorsOfKind[3] = {};
    long livesLost = 0, columnsFilled = 0, explosionsSeen = 0;
    long volumeAtBottom = 0, volumeAtTop = 0;
    long levelsOfKind[3] = {};
    int highestLevel = 0;
};

struct Before {
    ScreenState screen;
    int32_t level, lives, volume;
    int full;
    RockKind kind;
};

Before snapshot() {
    return {screenState, level, lives, volume, fullColumns(), rockKind};
}

void count(Tally &tally, const Before &before) {
    tally.framesOn[before.screen]++; // by the handler that ran
    bool started = before.screen == Menu && screenState == Play;
    tally.gamesStarted += started;
    tally.gamesLost += before.screen == Play && screenState == Menu;
    tally.pauses += before.screen == Play && screenState == Pause;
    tally.abandoned += before.screen == Pause && screenState == Menu;
    if (!started && level != before.level) tally.doorsOfKind[before.kind]++;
    if (started || level != before.level) {
        tally.levelsOfKind[rockKind]++;
        if (level > tally.highestLevel) tally.highestLevel = level;
    }
    if (lives < before.lives && !started) tally.livesLost += before.lives - lives;
    int full = fullColumns();
    if (full > before.full && level == before.level) tally.columnsFilled += full - before.full;
    // An explosion has been drawn once at the end of the frame that made it.
    for (const Explosion &explosion : explosions) tally.explosionsSeen += explosion.frame == 1;
    if (volume != before.volume) {
        tally.volumeAtBottom += loweredVolume(volume) == volume;
        tally.volumeAtTop += raisedVolume(volume) == volume;
    }
}

void report(const Tally &t, unsigned seed, long frames) {
    std::printf("soak: seed %u, %ld frames (title %ld, menu %ld, play %ld, pause %ld)\n", seed,
                frames, t.framesOn[Intro], t.framesOn[Menu], t.framesOn[Play], t.framesOn[Pause]);
    std::printf("games: %ld started, %ld lost with the last life, %ld abandoned from the pause; "
                "%ld pauses; %ld EXITs chosen, each followed by a fresh start\n",
                t.gamesStarted, t.gamesLost, t.abandoned, t.pauses, t.exits);
    std::printf("levels: highest %d; levels begun with big rocks %ld, medium %ld, little %ld\n",
                t.highestLevel, t.levelsOfKind[Big], t.levelsOfKind[Medium],
                t.levelsOfKind[Little]);
    std::printf("doors reached: with big rocks %ld, medium %ld, little %ld\n", t.doorsOfKind[Big],
                t.doorsOfKind[Medium], t.doorsOfKind[Little]);
    std::printf("field: %ld lives lost, %ld columns filled, %ld explosions\n", t.livesLost,
                t.columnsFilled, t.explosionsSeen);
    std::printf("volume: brought to the bottom %ld times, to the top %ld times\n", t.volumeAtBottom,
                t.volumeAtTop);
}

// A frame that does not come back is a hang: say which, and end the run.
void onHang(int) {
    char line[96];
    int n = std::snprintf(line, sizeof line, "seed=%u frame=%ld: the frame hung for %d s\n",
                          runSeed, currentFrame, hangAt);
    [[maybe_unused]] ssize_t written = write(2, line, size_t(n));
    _exit(1);
}

std::string recordingPath; // where each game is recorded

constexpr long hashedBlock = 500; // frames summed up in each line of SCREENS

// Takes the bytes into an FNV-1a 64 hash.
void mixBytes(uint64_t &hash, const uint8_t *bytes, size_t count) {
    for (size_t i = 0; i < count; i++) {
        hash ^= bytes[i];
        hash *= 0x100000001b3;
    }
}

// Takes every pixel of the screen, row by row, into the hash.
void mixScreen(uint64_t &hash) {
    SDL_LockSurface(screen);
    const size_t rowBytes = size_t(screen->w) * screen->format->BytesPerPixel;
    for (int y = 0; y < screen->h; y++)
        mixBytes(hash, static_cast<const uint8_t *>(screen->pixels) + y * screen->pitch, rowBytes);
    SDL_UnlockSurface(screen);
}

// A new game as the program starts one, recorded afresh: nothing held, the table of
// defaults and the game's generator seeded with seed.
void startGame(Player &player, uint32_t seed) {
    finishRecording(finalState());
    player.release();
    player.framesLeft = 0;
    drainEvents();
    collectTakenInput(); // letting go of the last game's buttons is not this game's input
    startFresh(seed);
    std::remove(recordingPath.c_str());
    std::string problem;
    if (!startRecording(recordingPath.c_str(), seed, SKYSCREE_VERSION, problem)) {
        std::fprintf(stderr, "soak: %s: %s\n", recordingPath.c_str(), problem.c_str());
        std::exit(2);
    }
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: %s SEED FRAMES [RECORDING [SCREENS]]\n", argv[0]);
        return 2;
    }
    runSeed = unsigned(std::strtoul(argv[1], nullptr, 10));
    long frames = std::strtol(argv[2], nullptr, 10);
    recordingPath = argc >= 4 ? argv[3] : "soak-" + std::to_string(runSeed) + ".rec";
    FILE *screens = argc == 5 ? std::fopen(argv[4], "w") : nullptr;
    if (argc == 5 && !screens) {
        std::perror(argv[4]);
        return 2;
    }
    uint64_t screensHash = 0xcbf29ce484222325;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!startUp()) return 2;
    dice.seed(runSeed);
    std::signal(SIGALRM, onHang);

    Player player;
    Tally tally;
    startGame(player, runSeed);
    for (currentFrame = 1; currentFrame <= frames; currentFrame++) {
        Before before = snapshot();
        player.act();
        alarm(hangAt);
        runFrame();
        endFrame();
        if (screens) mixScreen(screensHash);
        showFrame();
        alarm(0);
        if (screens && (currentFrame % hashedBlock == 0 || currentFrame == frames)) {
            std::fprintf(screens, "seed %u frames to %ld: %016llx\n", runSeed, currentFrame,
                         static_cast<unsigned long long>(screensHash));
            screensHash = 0xcbf29ce484222325;
        }
        std::string broken = brokenInvariant();
        if (!broken.empty()) {
            std::fprintf(stderr, "seed=%u frame=%ld: %s (the game so far: %s)\n", runSeed,
                         currentFrame, broken.c_str(), recordingPath.c_str());
            finishRecording(finalState());
            shutDown();
            return 1;
        }
        count(tally, before);
        if (before.screen == Play && level > before.level)
            std::printf("door reached in frame %ld (frame %lld of its game's recording): level %d "
                        "begins\n",
                        currentFrame, static_cast<long long>(inputFrames()), level);
        if (quitRequested) {
            tally.exits++;
            startGame(player, uint32_t(dice()));
        }
        if (before.screen == Menu && screenState == Play) player.newGame();
    }
    finishRecording(finalState());
    if (argc == 3) std::remove(recordingPath.c_str());
    if (screens && std::fclose(screens) != 0) {
        std::perror(argv[4]);
        return 2;
    }
    report(tally, runSeed, frames);
    return shutDown();
}
