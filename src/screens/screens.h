// The screens around play: title, main menu with the high-score table, and pause.
#pragma once

// Title screen handler: "Quennick presents" / "SKYSCREE" until an action button goes down.
void runIntro();

// Main menu handler, once per frame while the menu is shown.
void runMenu();

// Pause screen handler, once per frame while the game is paused.
void runPause();
