// The screens the benchmarks measure, set up on the game's real state through its own
// functions, and a copy of the play state so that a frame of play can be repeated.
#pragma once

#include "core/state.h"

#include <vector>

// What one measured frame shows. Bare is the clear and the flip alone.
enum class Scene { Bare, Title, Menu, PlayTypical, PlayWorst, PauseWorst };

inline constexpr Scene allScenes[] = {Scene::Bare,        Scene::Title,     Scene::Menu,
                                      Scene::PlayTypical, Scene::PlayWorst, Scene::PauseWorst};

// Short name used on command lines and in reports: bare, title, menu, play-typical, ...
const char *sceneName(Scene scene);

// The scene named, or false when no scene has that name.
bool sceneNamed(const char *name, Scene &scene);

// Starts the game headless (dummy video and audio) from the game folder, as main does.
bool startHeadless();

// Puts the game's globals into the scene; the next runFrame() draws it.
void setUpScene(Scene scene);

// Everything a frame of play or pause changes: the play globals and the pause's flag.
struct PlayState {
    ScreenState screenState;
    int32_t level, lives, score, rockSize, volume;
    RockKind rockKind;
    Hero hero;
    ExitDoor exitDoor;
    std::vector<Rock> fallingRocks, landedRocks;
    std::vector<Explosion> explosions;
    int32_t facingRight, playStartArmed, pauseStartArmed;
};

// Copies the play state out of the globals.
PlayState takePlayState();

// Writes it back. The lists keep their storage, so this allocates nothing once warm.
void restorePlayState(const PlayState &saved);

// Whether frames of the scene change its state, so each must start from a restored copy.
bool sceneAdvances(Scene scene);

// One frame as the main loop runs it, pacing sleep left out: runFrame() and showFrame();
// for Bare, the clear and showFrame().
void runSceneFrame(Scene scene);
