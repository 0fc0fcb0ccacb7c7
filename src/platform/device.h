// The device behind the controls (controls.cpp), chosen by the build: the console's
// joystick 0 (console/), a desktop's keyboard and pad (desktop/) or none (null/, for a
// program that only replays).
#pragma once

// Opens the device at start-up for openControls, which says what it returns.
bool openDevice();

// Takes the next event waiting into what the device holds; false when none waits. pressed
// is the button it presses, -1 for none. A quit event is passed on to noteQuit.
bool takeDeviceEvent(int &pressed);

// Whether the device holds a button (0 to buttonCount - 1) now.
bool deviceHeld(int button);

// Notes a quit event: the player closed the desktop's window, or SDL turned a stop signal
// into one (the console has no window).
void noteQuit();
