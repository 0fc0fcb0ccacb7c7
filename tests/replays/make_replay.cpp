// Makes the golden replays: a scripted player drives the game's real frames, as the main
// loop runs them, with the recording on.
//
//   make_replay SCRIPT SEED FILE       (from the game folder, so that data/ is found)
//
// SCRIPT is one of:
//   game-over     stands still on the floor until rocks have taken all three lives
//   pause-select  walks and jumps, pauses and resumes, pauses and leaves with SELECT, plays
//                 a second game and leaves it the same way
//   volume        sweeps the volume down to its bottom and up to its top during play
//   ten-minutes   37,500 frames of climbing level after level, a new game after each lost
//   climb         climbs to the door on each level until level 3 starts, by the shortest
//                 way, then plays on for 60 frames without input
//   climb-far     the same until level 21 starts: twenty levels, so that a rule that only
//                 shows at a later level changes how the game ends
//   one-game-over, two-game-overs
//                 game-over once or twice, then stops on the menu: a session of play as a
//                 page sends it after each game over; the first is where the second begins
// Every other script then chooses EXIT on the menu, which ends the recording; the climbs,
// ten-minutes and these two stop where they are and the recording closes with that state.
//
// climb plans each level at its start. Within a level the rocks do not depend on the hero
// as long as it is not hit (only a hit draws from the random generator besides the rocks),
// so a forked copy of the game runs the rock rules ahead alone, then searches the hero's
// moves frame by frame with the real hero rules, breadth first, keeping one of each hero
// position per frame. The plan comes back through a pipe and is played on the real frames.
#include "support.h"

#include "core/state.h"
#include "media/sounds.h"
#include "platform/controls.h"
#include "platform/recording.h"
#include "play/play.h"
#include "play/rules.h"
#include "play/sound.h"
#include "shell/options.h"
#include "shell/session.h"
#include "shell/shell.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

int64_t explodedRocks = 0; // rocks broken apart in the door row, counted as the frames run

// Runs one frame as the main loop does, without pacing.
void frame() {
    if (quitRequested) return;
    const size_t running = explosions.size();
    runFrame();
    if (explosions.size() > running) explodedRocks++;
    endFrame();
    showFrame();
}

void frames(int count) {
    for (int i = 0; i < count; i++) frame();
}

// Holds the buttons for a number of frames, then lets them go for a few.
void hold(std::initializer_list<int> buttons, int count) {
    for (int button : buttons) pushButton(button, true);
    frames(count);
    for (int button : buttons) pushButton(button, false);
    frames(4);
}

// Runs frames until the condition holds, at most limit of them.
bool until(const std::function<bool()> &condition, int limit) {
    for (int i = 0; i < limit && !condition(); i++) frame();
    return condition();
}

constexpr int action = ButtonActionFirst;

void startGame() {
    frames(30);
    hold({action}, 3);
    frames(40);
    hold({action}, 3);
}

void chooseExit() {
    frames(30);
    hold({ButtonDown}, 3);
    hold({action}, 3);
}

bool gameOver() {
    startGame();
    return until([] { return screenState == Menu; }, 100000);
}

bool gameOvers(int count) {
    for (int i = 0; i < count; i++)
        if (!gameOver()) return false;
    return true;
}

bool pauseSelect() {
    startGame();
    hold({ButtonRight}, 40);
    hold({ButtonRight, action}, 20);
    hold({ButtonStart}, 5);
    bool paused = screenState == Pause;
    frames(60);
    hold({ButtonStart}, 5);
    bool resumed = screenState == Play;
    hold({ButtonLeft}, 50);
    hold({ButtonStart}, 5);
    hold({ButtonSelect}, 5);
    bool left = screenState == Menu;
    hold({action}, 3);
    hold({ButtonLeft, action}, 60);
    hold({ButtonStart}, 5);
    hold({ButtonSelect}, 5);
    return paused && resumed && left && screenState == Menu;
}

bool volumeSweep() {
    startGame();
    hold({ButtonVolumeDown}, 30);
    bool bottom = volume == loweredVolume(volume);
    frames(20);
    hold({ButtonVolumeUp}, 30);
    bool top = volume == raisedVolume(volume);
    hold({ButtonVolumeDown}, 5);
    hold({ButtonStart}, 5);
    hold({ButtonSelect}, 5);
    return bottom && top && screenState == Menu;
}

// The pad during one frame of a plan: bit 0 left, bit 1 right, bit 2 jump.
using Input = uint8_t;
constexpr Input inputLeft = 1, inputRight = 2, inputJump = 4;
constexpr Input planInputs[] = {
    0, inputLeft, inputRight, inputJump, inputLeft | inputJump, inputRight | inputJump};
constexpr int planFrames = 60000; // the longest level a plan looks at, below 65536

// A hero position reached at the end of a frame, and how: the picture and the facing do
// not change where the hero can go, so they are left out.
// Kept small: a level of little rocks can take a plan of tens of thousands of frames.
struct Reach {
    int16_t x, y;
    int32_t from; // index in the previous frame's list, -1 at the start
    uint8_t jumpTicks;
    Input input;
};

// Distinct positions get distinct keys while x and y stay within -64 to 959.
uint32_t keyOf(int32_t x, int32_t y, int32_t jumpTicks) {
    return uint32_t(x + 64) << 14 | uint32_t(y + 64) << 4 | uint32_t(jumpTicks);
}

// The hero's part of updatePlay after the hit test, with the input of the frame.
void moveHero(const Reach &start, Input input) {
    hero.x = start.x;
    hero.y = start.y;
    hero.jumpTicks = start.jumpTicks;
    playInput = {input & inputLeft ? 1 : 0, input & inputRight ? 1 : 0, input & inputJump ? 1 : 0};
    if (playInput.left && hero.x > 0) stepLeft();
    if (playInput.right && hero.x < 304) stepRight();
    standStill();
    startJump();
    moveVertically();
}

// The inputs that led to the position at index from of the last frame's list, then last.
std::vector<Input> pathTo(const std::vector<std::vector<Reach>> &reached, int32_t from,
                          Input last) {
    std::vector<Input> path = {last};
    for (size_t t = reached.size() - 1; t > 0; t--) {
        const Reach &r = reached[t][size_t(from)];
        path.push_back(r.input);
        from = r.from;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// The shortest input that takes the hero from where it is to the door without a hit;
// empty when there is none within planFrames. Plays the rocks ahead: only on a copy.
std::vector<Input> planLevel() {
    std::vector<std::vector<Reach>> reached = {
        {{int16_t(hero.x), int16_t(hero.y), -1, uint8_t(hero.jumpTicks), 0}}};
    std::vector<uint16_t> seenAt(size_t(1) << 24, 0);
    for (int t = 1; t <= planFrames && !reached.back().empty(); t++) {
        stepRocks();
        std::vector<Reach> next;
        const std::vector<Reach> &now = reached.back();
        for (size_t i = 0; i < now.size(); i++) {
            hero.x = now[i].x;
            hero.y = now[i].y;
            if (fallingRockAtHero()) continue;
            for (Input input : planInputs) {
                moveHero(now[i], input);
                if (heroAtExit()) return pathTo(reached, int32_t(i), input);
                uint32_t key = keyOf(hero.x, hero.y, hero.jumpTicks);
                if (seenAt[key] == t) continue;
                seenAt[key] = uint16_t(t);
                next.push_back(
                    {int16_t(hero.x), int16_t(hero.y), int32_t(i), uint8_t(hero.jumpTicks), input});
            }
        }
        reached.push_back(std::move(next));
    }
    return {};
}

// planLevel in a forked copy of the game, so that the rocks and the random generator
// here are left as they are.
std::vector<Input> planInChild() {
    int ends[2];
    if (pipe(ends) != 0) return {};
    pid_t child = fork();
    if (child == 0) {
        // The game's stop handlers only set a flag that the copy never reads.
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        close(ends[0]);
        std::vector<Input> plan = planLevel();
        size_t done = 0;
        while (done < plan.size()) {
            ssize_t n = write(ends[1], plan.data() + done, plan.size() - done);
            if (n <= 0) _exit(1);
            done += size_t(n);
        }
        _exit(0);
    }
    close(ends[1]);
    std::vector<Input> plan;
    Input buffer[4096];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
        plan.insert(plan.end(), buffer, buffer + n);
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? plan : std::vector<Input>{};
}

// Presses or lets go of a button so that it is held exactly when wanted.
void setButton(int button, bool wanted, bool &held) {
    if (wanted != held) pushButton(button, wanted);
    held = wanted;
}

void playPlan(const std::vector<Input> &plan) {
    bool left = false, right = false, jump = false;
    for (Input input : plan) {
        setButton(ButtonLeft, input & inputLeft, left);
        setButton(ButtonRight, input & inputRight, right);
        setButton(action, input & inputJump, jump);
        frame();
    }
    setButton(ButtonLeft, false, left);
    setButton(ButtonRight, false, right);
    setButton(action, false, jump);
}

const char *rockKindName() {
    return rockKind == Big ? "big" : rockKind == Medium ? "medium" : "little";
}

// Climbs to the door level after level until level last starts, then plays on for 60 frames
// without input. Tells, level by level, the rocks' kind, the door's column and whether a rock
// broke apart in the door row, for choosing seeds that between them show every one.
bool climbTo(int32_t last) {
    startGame();
    while (screenState == Play && level < last) {
        int from = level;
        const char *kind = rockKindName();
        const int32_t door = exitDoor.x;
        std::vector<Input> plan = planInChild();
        if (plan.empty()) {
            std::fprintf(stderr,
                         "make_replay: level %d, %s rocks: no way to the door in %d frames\n", from,
                         kind, planFrames);
            return false;
        }
        const int64_t before = explodedRocks;
        playPlan(plan);
        std::fprintf(
            stderr,
            "make_replay: level %d, %s rocks, door at x %d, %lld exploded: %s after %zu frames\n",
            from, kind, door, static_cast<long long>(explodedRocks - before),
            level == from + 1 ? "door reached" : "the plan missed the door", plan.size());
        if (level != from + 1) return false;
    }
    frames(60);
    return screenState == Play && level == last;
}

// Ten minutes of play, 37,500 frames: climbs to the door level after level; where no way to
// the door is found, stands until the game is lost, and starts another. The recording closes
// on the 37,500th frame, wherever the game then is.
bool tenMinutes() {
    constexpr int64_t length = 37500;
    const auto left = [] { return length - inputFrames(); };
    while (left() > 0) {
        if (left() < 100) {
            frames(int(left()));
        } else if (screenState != Play) {
            startGame();
        } else {
            std::vector<Input> plan = planInChild();
            if (plan.size() > size_t(left())) plan.resize(size_t(left()));
            if (plan.empty())
                until([&] { return screenState != Play || left() <= 0; }, int(left()));
            else
                playPlan(plan);
        }
    }
    return inputFrames() == length;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(
            stderr,
            "usage: %s game-over|pause-select|volume|climb|climb-far|ten-minutes|one-game-over|"
            "two-game-overs SEED FILE\n",
            argv[0]);
        return 2;
    }
    const std::string script = argv[1];
    Options options;
    if (!parseSeed(argv[2], options.seed)) return 2;
    options.seedGiven = true;
    options.record = argv[3];
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    uint32_t seed = 0;
    if (int status = openSession(options, seed); status >= 0) return status;
    if (!startUp(seed)) return 2;
    beginSession();
    bool played = script == "game-over"        ? gameOver()
                  : script == "pause-select"   ? pauseSelect()
                  : script == "volume"         ? volumeSweep()
                  : script == "climb"          ? climbTo(3)
                  : script == "climb-far"      ? climbTo(21)
                  : script == "ten-minutes"    ? tenMinutes()
                  : script == "one-game-over"  ? gameOvers(1)
                  : script == "two-game-overs" ? gameOvers(2)
                                               : false;
    bool ended = script == "climb" || script == "climb-far" || script == "ten-minutes" ||
                 script == "one-game-over" || script == "two-game-overs";
    if (played && !ended) chooseExit();
    if (!played || !(ended || quitRequested))
        std::fprintf(stderr, "make_replay: the script %s did not play out\n", script.c_str());
    int status = shutDown();
    return played && (ended || quitRequested) ? status : 1;
}
