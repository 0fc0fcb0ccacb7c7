// The screens around play: title, main menu with the high-score table, and pause. Each has
// its update, the rules of its handler (no SDL), and its picture, which the frame draws
// after the update and which changes nothing.
#pragma once

#include "shell/state.h"

#include <cstdint>
#include <vector>

extern int32_t menuStarted;         // 1 once the menu's first call has placed its decorative rocks
extern int32_t menuChoice;          // highlighted menu entry: 0 PLAY, 1 EXIT; kept between visits
extern int32_t menuBigRockX;        // x of the menu's first decorative rock, a multiple of 16
extern int32_t menuBigRockY;        // y of the menu's first decorative rock
extern std::vector<Rock> menuRocks; // up to three more decorative rocks (x and y only)
extern int32_t pauseStartArmed;     // 1 once START was up while paused; a press resumes only then

// Title screen: "Quennick presents" / "SKYSCREE" until an action button goes down.
void updateIntro();
void drawIntro();

// Main menu, once per frame while the menu is shown: the buttons, then the decorative rocks.
void updateMenu();
void drawMenu();

// Pause screen, once per frame while the game is paused: the field frozen under the texts.
void updatePause();
void drawPause();

// Ranks the final score of a game into the high-score table and marks its place (or none);
// called by play on the frame the last life is lost.
void recordHighScore();

// Draws the high-score table with the last finished game's entry in yellow; called by the menu.
void drawHighScores();
