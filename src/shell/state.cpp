#include "shell/state.h"

// Definition order is creation order: the lists are released in reverse at exit.
std::vector<int32_t> highScores;
std::vector<Rock> landedRocks;
std::vector<Rock> fallingRocks;
std::vector<Explosion> explosions;
Hero hero = {0, 0, 0, 0};
ExitDoor exitDoor = {0, 0};

ScreenState screenState = Intro;
int32_t quitRequested = 0;
int32_t level = 1;
int32_t lives = 3;
int32_t score = 0;
int32_t highlightedScore = -1;
RockKind rockKind = Big;
int32_t rockSize = 32;
const int32_t fallStep = 2;
