// What each platform's own files give the files every platform shares, chosen by the build:
// the console's (console/), a desktop's (desktop/), a browser's (web/) or none (null/).
#pragma once

// The device behind the controls (controls.cpp). Opens it at start-up for openControls,
// which says what it returns.
bool openDevice();

// Takes the next event waiting into what the device holds; false when none waits. pressed
// is the button it presses, -1 for none. A quit event is passed on to noteQuit.
bool takeDeviceEvent(int &pressed);

// Whether the device holds a button (0 to buttonCount - 1) now.
bool deviceHeld(int button);

// What the next event waiting is, left waiting: none, a press of a key or a button (or a
// quit event), or another event.
enum class Waiting { Nothing, Press, Other };
Waiting nextWaiting();

// Notes a quit event: the player closed the desktop's window, or SDL turned a stop signal
// into one (the console has no window).
void noteQuit();

// Beside a desktop's or a browser's keyboard (desktop/controls.cpp): joystick 0 opened as
// the pad when there is one (a page hands its pads over as events), and full screen switched
// on F11 or Alt+Enter, keeping the screen's shape and sharp pixels (a page's own key does).
void openPad();
void toggleFullScreen();

// Sets SDL's defaults for the display (display.cpp), unless the player has set them;
// called before SDL starts.
void setDisplayDefaults();

// The recording's syncs to the disk (recording.cpp): on a thread of their own, so that a
// slow disk does not hold up a frame (disksync.cpp); none in a browser, which has no
// threads and keeps its files in memory. startSyncing begins with fd, askForSync asks for
// a sync, syncFailure gives the errno of one that failed (0 none), and stopSyncing stops
// once a sync under way is over, giving the same.
void startSyncing(int fd);
void askForSync();
int syncFailure();
int stopSyncing();
