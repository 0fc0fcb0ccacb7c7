// The rules of play on plain state: no SDL, so that they build and test alone.
#pragma once

#include <cstdint>

// Puts a new rock in flight above a random column; called by startLevel and after
// every landing.
void spawnRock();

// What a rock step did with the rock in flight.
enum class RockEvent { None, Landed, Exploded };

// Moves the rock in flight by fallStep, lets it come to rest on the floor or the pile
// (or explode at the door's height), scores the landing and spawns the next rock; on a
// call without a landing it removes the oldest finished explosion. Called by updateRocks.
RockEvent stepRocks();

// Scores one landing: +1 while the hero is below the door, else -1 but never below 0;
// called by stepRocks.
void scoreLanding();

// The collision tests, used by the steps of runPlay. The door tests return 1 or 0; the
// rock tests return the position counted from 1 of the first rock of their list that
// touches the hero, 0 for none.
int32_t heroAtExit();        // within 15 px across, top level with the door's or up to 15 px above
int32_t heroNearExit();      // the hero is within 20 px of the door
int32_t landedRockAtHero();  // a landed rock overlaps the hero's box
int32_t fallingRockAtHero(); // a falling rock overlaps the hero's box
int32_t heroOnLandedRock();  // the hero stands exactly on a landed rock's top
int32_t heroOnFallingRock(); // the hero stands exactly on a falling rock's top

// Puts a hit hero at the door's height in a random column away from the door; called by
// runPlay's hit test.
void respawnHero();

// The footstep sound a walking step calls for.
enum class Footstep { None, Tic, Tac };

// One walking step with push-back and the walk animation, returning its footstep; runPlay
// calls it only while the direction is held and the hero is not at the screen's edge.
Footstep stepLeft();
Footstep stepRight();

// The standing picture of the last walking direction, when no direction is held; called
// by runPlay after walking.
void standStill();

// Starts a jump when the jump button is held, the hero is not rising and it stands on the
// floor or a rock; returns whether it did. Called by runPlay.
bool startJump();

// Rises one step, or falls one step and lands on the floor or a rock; called by runPlay.
void moveVertically();
