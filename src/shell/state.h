// The game's shared state: plain records and globals, no SDL, so that the
// rules built on them can be compiled and tested alone.
#pragma once

#include "shell/glibcrandom.h"

#include <cstdint>
#include <span>
#include <vector>

enum ScreenState : int32_t { Intro = 0, Menu = 1, Play = 2, Pause = 3 };

enum RockKind : int32_t { Big = 0, Medium = 1, Little = 2 };

// One rock in play (or on the menu's backdrop); position is its top-left corner.
struct Rock {
    int32_t x;
    int32_t y;
    int32_t falling; // 1 while in flight, 0 once at rest
};

// A rock that came to rest at the door's height, breaking apart.
struct Explosion {
    int32_t x;
    int32_t y;
    int32_t frame; // animation step, 0 at creation, advanced each time it is drawn, up to 6
};

struct Hero {
    int32_t x;
    int32_t y;         // 208 when standing on the floor
    int32_t jumpTicks; // frames of rising still to come
    int32_t frame;     // index into heroFrames, 0 to 17
};

struct ExitDoor {
    int32_t x; // a multiple of 16
    int32_t y; // 48 after every level start
};

extern ScreenState screenState;         // screen whose handler runs each frame
extern int32_t quitRequested;           // 1: leave the main loop after this frame (menu's EXIT)
extern int32_t level;                   // number of the current level
extern int32_t lives;                   // lives left
extern int32_t score;                   // score of the current game, never negative
extern std::vector<int32_t> highScores; // the five best scores of the run, best first
extern int32_t highlightedScore; // index of the entry placed by the last finished game, -1 none
extern RockKind rockKind;        // kind of the current level's rocks
extern int32_t rockSize;         // width of the current level's rocks: 32, 16 or 8 px
extern const int32_t fallStep;   // px per frame of a rock's fall and the hero's rise and fall
extern Hero hero;                // the player figure
extern ExitDoor exitDoor;        // the level's exit door
extern std::vector<Rock> fallingRocks;    // rocks in flight: exactly one during play
extern std::vector<Rock> landedRocks;     // rocks at rest, in landing order
extern std::vector<Explosion> explosions; // running explosions, oldest first
extern int64_t gamesStarted; // games the menu started since startFresh: a note, no rule reads it
extern int64_t gamesEnded;   // games ended by the loss of the last life since then: a note too

extern GlibcRandom randomSource; // the one generator the rules draw from, seeded by seedRandom

// Seeds the game's generator: the draws then follow glibc's rand() after srand(seed).
void seedRandom(uint32_t seed);

// The game's next random draw, 0 to 2147483647.
int32_t randomDraw();

// The draw randomDraw would give next, taken from a copy: the generator stays where it is.
int32_t nextRandomDraw();

// The high-score table every run starts from, best first.
inline constexpr int32_t defaultHighScores[5] = {1000, 800, 600, 400, 200};

// What the closing line of a recording sums up besides its counters: the play field, the
// menu's decorative rocks, and the random generator's position, told by its next draw.
struct SummedState {
    Hero hero;
    ExitDoor door;
    std::span<const Rock> fallingRocks;
    std::span<const Rock> landedRocks;
    int32_t menuBigRockX;
    int32_t menuBigRockY;
    std::span<const Rock> menuRocks;
    std::span<const Explosion> explosions;
    int32_t nextDraw; // what the generator gives after the game's last draw
};

// FNV-1a 64 over the fields in the order declared, each list after its length, every
// number as 4 bytes lowest first: the same value on every machine and in every build.
uint64_t stateChecksum(const SummedState &state);
