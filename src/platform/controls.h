// The console's controls as the game sees them: joystick 0 with 19 buttons.
// On the console they are read as they are; on a desktop the keyboard and a pad stand in.
#pragma once

#include "core/input.h"

#include <vector>

// Opens the controls at start-up (after SDL_Init); false when joystick 0 is missing
// on the console, with SDL's reason in SDL_GetError(). On the console, a button already
// held then (the launcher's) is neither pressed nor held until it has been released once.
// A desktop opens joystick 0 as its pad when there is one.
bool openControls();

// Closes joystick 0 if it is open; called once at shutdown.
void closeControls();

// Whether a quit event was taken: the player closed the desktop's window, or SDL turned a
// stop signal into one. The main loop then ends as on EXIT, and a replay stops.
bool closeRequested();

// The desktop pad's button (standard layout) that presses a console button, -1 for a
// button without a role; lets tests and benchmarks press buttons as the pad does.
int padButtonOf(int button);

// Takes events from the queue until a button goes down and returns its index;
// returns -1 once the queue is empty. Every other event is discarded.
int nextButtonDown();

// Empties the event queue, discarding every event.
void drainEvents();

// Whether a button is held now; sample it after the queue has been drained.
bool buttonHeld(int button);

// What the game has taken from the controls since the last call (or since they were
// opened), in the order taken; the recorder writes it down once a frame.
std::vector<TakenInput> collectTakenInput();

// Puts recorded input in place of the player's for the rest of the run (a replay): the
// game takes these items, one frame's worth, and the rest of the previous frame's is
// dropped. The player's events then only keep the window alive.
void giveRecordedInput(std::vector<TakenInput> frameInput);
