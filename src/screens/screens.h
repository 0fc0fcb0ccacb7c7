// The screens around play: title, main menu with the high-score table, and pause. Each has
// its update, the rules of its handler (no SDL, in title.cpp, menu.cpp and pause.cpp), and its
// picture (titlepicture.cpp, menupicture.cpp, pausepicture.cpp), which the frame draws after
// the update and which changes nothing.
#pragma once

// Title screen: "Quennick presents" / "SKYSCREE" until an action button goes down.
void updateIntro();
void drawIntro();

// Main menu, once per frame while the menu is shown: the buttons, then the decorative rocks.
void updateMenu();
void drawMenu();

// Pause screen, once per frame while the game is paused: the field frozen under the texts.
void updatePause();
void drawPause();

// Draws the high-score table with the last finished game's entry in yellow; called by the menu.
void drawHighScores();
