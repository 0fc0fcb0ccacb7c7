// The play screen: level set-up, the frame of play and the picture of the field.
#pragma once

#include "shell/state.h"

#include <cstdint>
#include <vector>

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
extern std::vector<Explosion>
    shownExplosions; // this frame's explosions, each at the picture it shows

// The rules of the play screen's handler, once per frame of play: the pause button, or the
// rocks, the hero and the door; then the explosions age. Called by the frame's update.
void updatePlay();

// Empties the field and sets up the next level (rock kind, door, hero, first rock);
// called by the menu when a game starts and by play when the hero reaches the door.
void startLevel();

// Moves the rock in flight and plays the sound of a landing or explosion; called by
// runPlay once per frame, before the hero moves.
void updateRocks();

// Advances every running explosion by one picture, noting in shownExplosions the picture
// each shows this frame; a finished one stays until the rocks remove it. Called at the end
// of every update that shows the play field, so that explosions play out during a pause too.
void ageExplosions();

// Paints the whole play field with its status line and shownExplosions onto the screen;
// the picture of play and under the pause screen's texts, over the cleared screen.
void drawPlayfield();

// Releases the pictures of the floor and the landed rocks that drawPlayfield keeps between
// frames; called at shutdown, before the sprites are released.
void forgetPlayfieldPictures();
