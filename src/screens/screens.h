// The screens around play: title, main menu with the high-score table, and pause. Each has
// its update, the rules of its handler (no SDL, in title.cpp, menu.cpp, highscores.cpp and
// pause.cpp), and its picture (titlepicture.cpp, menupicture.cpp, pausepicture.cpp), which
// the frame draws after the update and which changes nothing.
#pragma once

#include <cstdint>
#include <vector>

// Title screen: "Quennick presents" / "SKYSCREE" until an action button goes down.
void updateIntro();
void drawIntro();

// Main menu, once per frame while the menu is shown: the buttons, then the decorative rocks.
void updateMenu();
void drawMenu();

// Pause screen, once per frame while the game is paused: the field frozen under the texts.
void updatePause();
void drawPause();

// Ranks score into table (best first, kept in order) and returns the index it took, or -1
// when it beats no entry. An equal entry ranks below the new score. Called by recordHighScore.
int32_t rankScore(std::vector<int32_t> &table, int32_t score);

// Ranks the final score of a game into the high-score table and marks its place (or none);
// called by play on the frame the last life is lost.
void recordHighScore();

// Draws the high-score table with the last finished game's entry in yellow; called by the menu.
void drawHighScores();
