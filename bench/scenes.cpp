#include "scenes.h"

#include "media/sounds.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "play/play.h"
#include "play/rules.h"
#include "screens/screens.h"
#include "shell/shell.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char *names[] = {"bare",         "title",      "menu",
                                 "play-typical", "play-worst", "pause-worst"};

// A button with a role going down or up, through SDL's queue as the pad would send it.
void pushButton(int button, bool down) {
    SDL_Event event = {};
    event.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    event.jbutton.button = Uint8(padButtonOf(button));
    event.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
}

// Lets go of everything a scene may hold, and empties the queue.
void releaseButtons() {
    for (int button = 0; button < buttonCount; button++)
        if (padButtonOf(button) >= 0) pushButton(button, false);
    drainEvents();
}

// The hero walks right: one step per frame and the walk picture advancing, no footstep
// on the frame measured (picture 2 becomes 3; footsteps come on pictures 1 and 5).
void walkRight() {
    pushButton(ButtonRight, true);
    hero.frame = 2;
    hero.jumpTicks = 0;
}

// A game well under way: level 5 of medium rocks, 50 landed by the game's own rock
// steps from a fixed seed, the hero standing on whatever is under it, the next rock in
// mid-air and no explosion.
void setUpPlayTypical() {
    seedRandom(5);
    lives = 2;
    level = 4;
    score = 0;
    startLevel();
    rockKind = Medium;
    rockSize = 16;
    fallingRocks.clear();
    spawnRock();
    hero = {96, 176, 0, 0};
    while (landedRocks.size() < 50) stepRocks();
    while (fallingRocks[0].y < 60) stepRocks();
    explosions.clear();
    // Dropped from above the screen, the hero comes to rest on top of whatever is below.
    hero.y = -40;
    for (int i = 0; i < 150; i++) moveVertically();
    walkRight();
    screenState = Play;
}

// The most a frame of play ever draws: little rocks (40 columns), every column full
// (400 landed, ten high, tops at y 64), six explosions at the door's row showing sheet
// frames 0 to 5, the next rock in mid-air, and the hero walking along the tops, where
// every collision test goes through all 400 rocks.
void setUpPlayWorst() {
    seedRandom(12);
    lives = 3;
    level = 11;
    score = 137;
    startLevel();
    rockKind = Little;
    rockSize = 8;
    exitDoor = {0, 48};
    landedRocks.clear();
    for (int32_t row = 0; row < 10; row++)
        for (int32_t x = 0; x < 320; x += 8) landedRocks.push_back({x, 208 - 16 * row, 0});
    fallingRocks = {{160, 20, 1}};
    explosions.clear();
    const int32_t explosionX[6] = {40, 80, 120, 200, 248, 296};
    for (int32_t i = 0; i < 6; i++) explosions.push_back({explosionX[i], 48, i});
    hero = {232, 48, 0, 0};
    walkRight();
    screenState = Play;
}

} // namespace

const char *sceneName(Scene scene) {
    return names[int(scene)];
}

bool sceneNamed(const char *name, Scene &scene) {
    for (Scene s : allScenes)
        if (std::strcmp(name, sceneName(s)) == 0) {
            scene = s;
            return true;
        }
    return false;
}

bool startHeadless() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return startUp();
}

void setUpScene(Scene scene) {
    releaseButtons();
    switch (scene) {
    case Scene::Bare:
    case Scene::Title:
        screenState = Intro;
        break;
    case Scene::Menu:
        // The menu adds one decorative rock per frame until it has all four.
        screenState = Menu;
        menuStarted = 0;
        highlightedScore = 2;
        for (int i = 0; i < 4; i++) runFrame();
        break;
    case Scene::PlayTypical:
        setUpPlayTypical();
        break;
    case Scene::PlayWorst:
        setUpPlayWorst();
        break;
    case Scene::PauseWorst:
        setUpPlayWorst();
        releaseButtons();
        screenState = Pause;
        pauseStartArmed = 1;
        break;
    }
}

PlayState takePlayState() {
    return {screenState, level,      lives,       score,          rockSize,
            volume,      rockKind,   hero,        exitDoor,       fallingRocks,
            landedRocks, explosions, facingRight, playStartArmed, pauseStartArmed};
}

void restorePlayState(const PlayState &saved) {
    screenState = saved.screenState;
    level = saved.level;
    lives = saved.lives;
    score = saved.score;
    rockSize = saved.rockSize;
    volume = saved.volume;
    rockKind = saved.rockKind;
    hero = saved.hero;
    exitDoor = saved.exitDoor;
    fallingRocks = saved.fallingRocks;
    landedRocks = saved.landedRocks;
    explosions = saved.explosions;
    facingRight = saved.facingRight;
    playStartArmed = saved.playStartArmed;
    pauseStartArmed = saved.pauseStartArmed;
}

bool sceneAdvances(Scene scene) {
    return scene == Scene::PlayTypical || scene == Scene::PlayWorst || scene == Scene::PauseWorst;
}

void runSceneFrame(Scene scene) {
    if (scene == Scene::Bare)
        SDL_FillRect(screen, nullptr, 0);
    else
        runFrame();
    showFrame();
}
