// Who runs the main loop and how its frames are paced: on the console and a desktop the
// game's own loop, which sleeps out the rest of each frame; in a browser the browser, which
// is handed frames from its animation callbacks.
#pragma once

#include "core/pacing.h"

// Runs and shows the game's frames (shell/shell.h: mainLoopPass, showFrame) until a pass
// returns false, paced unless fast, then ends the game (shutDown); called by main after
// start-up. Returns the exit status. In a browser the frames run once this has returned, at
// the game's own rate whatever the display's, and the page is told the status at the end.
int runMainLoop(bool fast);

// Sleeps out the rest of the frame and starts the next frame's budget; on the desktop's
// loop, between running a frame and showing it.
void paceFrame();
