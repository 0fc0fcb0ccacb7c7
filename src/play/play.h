// The play screen: level set-up, the frame of play and the picture of the field.
#pragma once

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

// The same picture with every sprite drawn on its own and nothing kept: what drawPlayfield
// draws when its kept pictures cannot stand in for the sprites, and what they must match.
void drawPlayfieldSpriteBySprite();

// Releases the pictures of the floor and the landed rocks that drawPlayfield keeps between
// frames; called at shutdown, before the sprites are released.
void forgetPlayfieldPictures();
