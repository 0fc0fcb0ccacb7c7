// The game's state: plain records and the globals of every screen, no SDL, so that the
// rules built on them can be compiled and tested alone. Every global is defined in state.cpp
// from its start value, which startFresh puts back.
#pragma once

#include "core/glibcrandom.h"
#include "core/screentable.h"

#include <cstdint>
#include <span>
#include <vector>

struct FinalState;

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
    int32_t frame; // animation step, 0 at creation, advanced each time it is drawn, up to
                   // explosionPictures
};

struct Hero {
    int32_t x;
    int32_t y;         // floorY (play/field.h) when standing on the floor
    int32_t jumpTicks; // frames of rising still to come
    int32_t frame;     // index into heroFrames, 0 to 17
};

struct ExitDoor {
    int32_t x; // a multiple of 16
    int32_t y; // doorY (play/field.h) after every level start
};

// Pad state as sampled for the current frame of play; each flag 0 or 1.
struct PlayInput {
    int32_t left;  // button 2 held
    int32_t right; // button 6 held
    int32_t jump;  // any of the action buttons 12-15 held
};

// A game's start, as the rules note it: the menu on the frame it starts one, the frame's
// update once that frame is done.
struct GameStart {
    int64_t frame;     // the frame the menu started it on, counted as frameNumber is
    uint64_t checksum; // stateChecksum after that frame: the state its play begins from
};

// A game's end, as play notes it on the frame the last life goes.
struct GameEnd {
    int64_t frame; // the frame the last life went on, counted as frameNumber is
    int32_t score; // the game's final score
    int32_t level; // the level being played then
};

// The start value of every number and record of the game's state, the one place each is
// written: the globals below start from it and startFresh puts them back to it. The lists
// start empty.
struct StartValues {
    ScreenState screenState = Intro;
    int32_t quitRequested = 0;
    int32_t level = 1;
    int32_t lives = 3;
    int32_t score = 0;
    int32_t highlightedScore = -1;
    RockKind rockKind = Big;
    int32_t rockSize = 32;
    Hero hero = {0, 0, 0, 0};
    ExitDoor exitDoor = {0, 0};
    PlayInput playInput = {0, 0, 0};
    int32_t facingRight = 0;
    int32_t playStartArmed = 0;
    int32_t volume = 120;
    int32_t menuStarted = 0;
    int32_t menuChoice = 0;
    int32_t menuBigRockX = 0;
    int32_t menuBigRockY = 0;
    int32_t pauseStartArmed = 0;
    int64_t frameNumber = 0;
    int64_t gamesStarted = 0;
    int64_t gamesEnded = 0;
    GameStart lastGameStart = {0, 0};
    GameEnd lastGameEnd = {0, 0, 0};
};
inline constexpr StartValues startValues;

// The high-score table every run starts from, best first.
inline constexpr int32_t defaultHighScores[5] = {1000, 800, 600, 400, 200};

// The screens and the game under way.
extern ScreenState screenState;         // screen whose handler runs each frame
extern int32_t quitRequested;           // 1: leave the main loop after this frame (menu's EXIT)
extern int32_t level;                   // number of the current level
extern int32_t lives;                   // lives left
extern int32_t score;                   // score of the current game, never negative
extern std::vector<int32_t> highScores; // the five best scores of the run, best first
extern int32_t highlightedScore; // index of the entry placed by the last finished game, -1 none
extern int32_t volume;           // last volume sent by the buttons, 0-128 scale

// The play field.
extern RockKind rockKind;                      // kind of the current level's rocks
extern int32_t rockSize;                       // width of the current level's rocks: 32, 16 or 8 px
extern Hero hero;                              // the player figure
extern ExitDoor exitDoor;                      // the level's exit door
extern std::vector<Rock> fallingRocks;         // rocks in flight: exactly one during play
extern std::vector<Rock> landedRocks;          // rocks at rest, in landing order
extern std::vector<Explosion> explosions;      // running explosions, oldest first
extern std::vector<Explosion> shownExplosions; // this frame's explosions, each at its picture

// The handlers' own.
extern PlayInput playInput;    // the pad as read this frame, rewritten every frame of play
extern int32_t facingRight;    // 1 after the hero last walked right, 0 after left; kept by levels
extern int32_t playStartArmed; // 1 once START was seen up during play; then a press pauses
extern int32_t menuStarted;    // 1 once the menu's first call placed its decorative rocks
extern int32_t menuChoice;     // highlighted menu entry: 0 PLAY, 1 EXIT; kept between visits
extern int32_t menuBigRockX;   // x of the menu's first decorative rock, a multiple of 16
extern int32_t menuBigRockY;   // y of the menu's first decorative rock
extern std::vector<Rock> menuRocks; // up to three more decorative rocks (x and y only)
extern int32_t pauseStartArmed;     // 1 once START was up while paused; then a press resumes

// Notes the rules keep and no rule decides by: for the checker and the page.
extern int64_t frameNumber;     // the frame being updated, from 1; between frames the last one
extern int64_t gamesStarted;    // games the menu started since startFresh
extern int64_t gamesEnded;      // games ended by the loss of the last life since startFresh
extern GameStart lastGameStart; // the latest game's start since startFresh; frame 0 before any
extern GameEnd lastGameEnd;     // the latest game's end since startFresh; frame 0 before any

extern GlibcRandom randomSource; // the one generator the rules draw from, seeded by seedRandom

// Puts every global of the game's state back to its start value, fills the high-score table
// with its defaults and seeds the generator: the state a fresh process has after start-up,
// from which each game, replay or check of a recording starts.
void startFresh(uint32_t seed);

// Seeds the game's generator: the draws then follow glibc's rand() after srand(seed).
void seedRandom(uint32_t seed);

// The game's next random draw, 0 to 2147483647.
int32_t randomDraw();

// The draw randomDraw would give next, taken from a copy: the generator stays where it is.
int32_t nextRandomDraw();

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

// stateChecksum of the game's state as it is now, the next draw from a copy of the generator.
uint64_t currentChecksum();

// The game's state after frames frames, as a recording's closing line sums it up, checksum
// included. It leaves the game as it is, so it can be asked for again with the same result.
FinalState finalStateAt(int64_t frames);
