// The input fuzzer: libFuzzer's bytes become a seed and the buttons and keys pressed and
// released between frames of the game's real dispatch, and the game's invariants are
// checked after every frame. The game is started once; each input starts it afresh, from the
// title screen with the table of defaults or from one of a few prepared states (below).
// Nothing is drawn or shown: the game runs with its pictures and font released, as it runs
// without them, since drawing text and pictures costs many times the rest of a frame and
// reads no game state (the soak draws and shows every frame). For the same reason the
// sounds are released, and SDL's joystick subsystem, which looks for new pads on every look
// at the queue, is closed: the desktop's controls take the pushed joystick events from the
// queue all the same.
//
// An input is 4 bytes of seed (little-endian; missing bytes are 0), then one byte per step:
//   00dbbbbb  joystick button b (0-31) goes down (d = 1) or up (d = 0)
//   01nnnnnn  run n + 1 frames
//   10nnnnnn  run (n + 1) x 16 frames
//   11dkkkkk  key k of the keys below (taken modulo their number) goes down or up
// At most titleFrames frames run per input from the title, preparedFrames from a prepared
// state, and a menu EXIT ends the input as it ends the game.
//
// The seed's top two bits choose where the input starts; the whole seed seeds the game's
// random numbers, which also lay out the prepared states:
//   00  the title screen, as the game starts
//   01  a game with every column six to ten rocks high: rocks soon explode in the door row
//   10  the hero on the pile beside the door or under it: a step or a jump takes the door
//   11  the menu back from a few games, their scores ranked into the table
// The piles and the hero rest where play could have left them, so that the same frames
// follow as in a game that got there; the prepared states reach in one frame what takes a
// player thousands.
//
// With FUZZ_RECORD=FILE in the environment, each input's game is recorded to FILE (each over
// the last) for `skyscree --replay`: run the fuzzer on one input to turn it into a recording.
// A recording starts from the title, so an input that starts from a prepared state is not
// recorded: FILE is removed and a message says why.
//
// With FUZZ_COUNT set, the inputs run, the explosions and the level changes are counted and
// the counts printed at exit, to show what the inputs reached.
#include "invariants.h"
#include "support.h"

#include "core/frame.h"
#include "core/highscores.h"
#include "core/state.h"
#include "media/sounds.h"
#include "media/sprites.h"
#include "media/text.h"
#include "platform/controls.h"
#include "platform/recording.h"
#include "play/play.h"
#include "play/rules.h"
#include "screens/screens.h"
#include "shell/session.h"
#include "shell/shell.h"

#include <SDL_ttf.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

// A minute of play at most, so that inputs run quickly; a prepared state starts where the
// play worth trying is, with a pile that makes every frame dearer, and runs less.
constexpr int titleFrames = 3000;
constexpr int preparedFrames = 1000;

// The desktop's keys for the console's buttons, and one that stands for nothing.
constexpr SDLKey keys[] = {SDLK_UP,     SDLK_DOWN,      SDLK_LEFT,   SDLK_RIGHT,  SDLK_RETURN,
                           SDLK_ESCAPE, SDLK_BACKSPACE, SDLK_RSHIFT, SDLK_SPACE,  SDLK_z,
                           SDLK_x,      SDLK_c,         SDLK_PLUS,   SDLK_EQUALS, SDLK_KP_PLUS,
                           SDLK_MINUS,  SDLK_KP_MINUS,  SDLK_a};
constexpr int keyCount = int(sizeof keys / sizeof keys[0]);

enum class Start { Title, Piles, Door, Scores };

int frameLimit = titleFrames;        // frames the current input may run
const char *recordingPath = nullptr; // FUZZ_RECORD: where each input's game is recorded

// FUZZ_COUNT: what the inputs reached, printed at exit.
bool counting = false;
long inputsRun = 0, explosionsSeen = 0, levelChanges = 0;

void printCounts() {
    std::fprintf(stderr, "fuzz: %ld inputs, %ld explosions, %ld level changes\n", inputsRun,
                 explosionsSeen, levelChanges);
}

void finishGame() {
    finishRecording(finalState());
}

int32_t randomIn(int32_t low, int32_t high) {
    return low + randomDraw() % (high - low + 1);
}

// A level of a game under way, as the menu or a door starts one.
void startPlay() {
    lives = randomIn(1, 3);
    level = randomIn(0, 20);
    score = randomIn(0, 200);
    startLevel();
    screenState = Play;
}

// Rocks landed in the column at x, from the floor up.
void stackColumn(int32_t x, int32_t height) {
    for (int32_t k = 0; k < height; k++) landedRocks.push_back({x, 208 - 16 * k, 0});
}

// Each column as high as `height` says, in landing order column by column.
void buildPile(const std::function<int32_t(int32_t x)> &height) {
    for (int32_t x = 0; x < 320; x += rockSize) stackColumn(x, height(x));
}

// The hero at x, standing on the floor or on the highest rock under it.
void standHero(int32_t x) {
    hero = {x, 208, 0, hero.frame};
    for (const Rock &rock : landedRocks)
        if (rock.x - 16 < x && x < rock.x + rockSize) hero.y = std::min(hero.y, rock.y - 16);
}

// Every column six to ten rocks high, the hero on top somewhere.
void preparePiles() {
    startPlay();
    buildPile([](int32_t) { return randomIn(6, 10); });
    standHero(2 * randomIn(0, 152));
}

// The columns under the door and beside it nine or ten high, the others anything. On ten,
// the hero stands in the door row one column aside, a step away; on nine, under the door,
// a jump away.
void prepareDoor() {
    startPlay();
    int32_t tall = randomIn(9, 10);
    int32_t door = exitDoor.x;
    buildPile([&](int32_t x) {
        return x + rockSize > door - 32 && x < door + 48 ? tall : randomIn(0, 10);
    });
    int32_t aside = door == 0 || (door < 304 && randomDraw() % 2) ? door + 16 : door - 16;
    standHero(tall == 10 ? aside : door);
}

// The menu back from a few games: shown a while before them, their scores ranked into the
// table as each game ended, the last one's marked when it made the table.
void prepareScores() {
    screenState = Menu;
    for (int32_t frames = randomIn(1, 300); frames > 0; frames--) updateMenu();
    level = randomIn(1, 20);
    lives = 0;
    for (int32_t games = randomIn(1, 5); games > 0; games--) {
        score = randomIn(0, 3000);
        recordHighScore();
    }
}

void prepare(Start start) {
    switch (start) {
    case Start::Title:
        break;
    case Start::Piles:
        preparePiles();
        break;
    case Start::Door:
        prepareDoor();
        break;
    case Start::Scores:
        prepareScores();
        break;
    }
    std::string broken = brokenInvariant();
    if (!broken.empty()) {
        std::fprintf(stderr, "fuzz: prepared state: %s\n", broken.c_str());
        std::abort();
    }
}

// Records the input's game from the title; an input from a prepared state is refused.
void startRecordingFrom(Start start, unsigned seed) {
    std::remove(recordingPath);
    if (start != Start::Title) {
        std::fprintf(stderr,
                     "fuzz: %s: not recorded: the input starts from a prepared state, and "
                     "a recording starts from the title\n",
                     recordingPath);
        return;
    }
    std::string problem;
    if (!startRecording(recordingPath, seed, SKYSCREE_VERSION, problem)) {
        std::fprintf(stderr, "fuzz: %s: %s\n", recordingPath, problem.c_str());
        std::abort();
    }
}

// The state startUp() leaves, with nothing held from the previous input, then the start.
void restart(unsigned seed) {
    for (int button = 0; button < 32; button++) pushButton(button, false);
    for (SDLKey key : keys) pushKey(key, false);
    drainEvents();
    collectTakenInput(); // letting go of the last input's buttons is not this input's
    startFresh(seed);
    Start start = Start(seed >> 30);
    frameLimit = start == Start::Title ? titleFrames : preparedFrames;
    prepare(start);
    if (recordingPath) startRecordingFrom(start, seed);
}

// Counts an explosion or a level change in the frame that went from `before` to now.
void countFrame(ScreenState before, int32_t levelBefore, size_t explosionsBefore) {
    if (explosions.size() > explosionsBefore) explosionsSeen++;
    if (before == Play && screenState == Play && level == levelBefore + 1) levelChanges++;
}

// Runs frames, checking after each; false once the input's frames are used up or EXIT
// was chosen.
bool runFrames(int count, int &framesRun) {
    for (int i = 0; i < count; i++) {
        if (framesRun == frameLimit || quitRequested) return false;
        ScreenState before = screenState;
        int32_t levelBefore = level;
        size_t explosionsBefore = explosions.size();
        runFrame();
        endFrame();
        flushRecording(); // a crash in the next frame keeps this one
        framesRun++;
        if (counting) countFrame(before, levelBefore, explosionsBefore);
        std::string broken = brokenInvariant();
        if (!broken.empty()) {
            std::fprintf(stderr, "fuzz: frame %d: %s\n", framesRun, broken.c_str());
            finishGame();
            std::abort();
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!startUp()) std::abort();
    freeImages();
    freeSounds();
    TTF_CloseFont(font);
    font = nullptr;
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    recordingPath = std::getenv("FUZZ_RECORD");
    counting = std::getenv("FUZZ_COUNT") != nullptr;
    if (counting) std::atexit(printCounts);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    unsigned seed = 0;
    for (size_t i = 0; i < 4 && i < size; i++) seed |= unsigned(data[i]) << (8 * i);
    restart(seed);
    inputsRun++;
    int framesRun = 0;
    for (size_t i = 4; i < size; i++) {
        uint8_t step = data[i];
        bool down = step & 0x20;
        bool goesOn = true;
        switch (step >> 6) {
        case 0:
            pushButton(step & 0x1F, down);
            break;
        case 1:
            goesOn = runFrames((step & 0x3F) + 1, framesRun);
            break;
        case 2:
            goesOn = runFrames(((step & 0x3F) + 1) * 16, framesRun);
            break;
        case 3:
            pushKey(keys[(step & 0x1F) % keyCount], down);
            break;
        }
        if (!goesOn) break;
    }
    finishGame();
    return 0;
}
