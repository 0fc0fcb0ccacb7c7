// The play screen: level set-up, the frame of play and the picture of the field.
#pragma once

#include <cstdint>

// Pad state as sampled for the current frame of play; each flag 0 or 1.
struct PlayInput {
    int32_t left;  // button 2 held
    int32_t right; // button 6 held
    int32_t jump;  // any of the action buttons 12-15 held
};

extern const int32_t heroStep; // the hero's walking speed, px per frame
extern PlayInput playInput;    // the pad as read this frame, rewritten every frame of play
extern int32_t facingRight;    // 1 after the hero last walked right, 0 after left; never reset
extern int32_t playStartArmed; // 1 once START was seen up during play; a press pauses only then

// Play screen handler, once per frame of play; called by the main loop.
void runPlay();

// Empties the field and sets up the next level (rock kind, door, hero, first rock);
// called by the menu when a game starts and by play when the hero reaches the door.
void startLevel();

// Moves the rock in flight and plays the sound of a landing or explosion; called by
// runPlay once per frame, before the hero moves.
void updateRocks();

// Paints the whole play field with its status line onto the screen and advances the
// explosions it draws; called by play and by the pause screen, over the cleared screen.
void drawPlayfield();

// Releases the pictures of the floor and the landed rocks that drawPlayfield keeps between
// frames; called at shutdown, before the sprites are released.
void forgetPlayfieldPictures();
