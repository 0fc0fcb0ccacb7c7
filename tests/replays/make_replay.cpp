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
// Every script then chooses EXIT on the menu, which ends the recording.
#include "support.h"

#include "media/sounds.h"
#include "platform/controls.h"
#include "shell/options.h"
#include "shell/shell.h"
#include "shell/state.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>

namespace {

// Runs one frame as the main loop does, without pacing.
void frame() {
    if (quitRequested) return;
    runFrame();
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

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s game-over|pause-select|volume SEED FILE\n", argv[0]);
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
    bool played = script == "game-over"      ? gameOver()
                  : script == "pause-select" ? pauseSelect()
                  : script == "volume"       ? volumeSweep()
                                             : false;
    if (played) chooseExit();
    if (!played || !quitRequested)
        std::fprintf(stderr, "make_replay: the script %s did not play out\n", script.c_str());
    int status = shutDown();
    return played && quitRequested ? status : 1;
}
