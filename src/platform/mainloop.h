// Who runs the main loop: on the console and a desktop the game's own loop, frame after
// frame; in a browser the browser, which is handed one frame at a time.
#pragma once

// One frame of the game: runs it, sleeps out the rest of its budget when paced is set, and
// shows it. Returns false, without running a frame, once the game is over.
using FrameStep = bool (*)(bool paced);

// Runs frames with step until it returns false, paced unless fast, then ends the game with
// finish, which returns the exit status; called by main after start-up. Returns that
// status. In a browser the frames run once this has returned, at the game's own rate
// whatever the display's, and the page is told the status at the end.
int runMainLoop(FrameStep step, bool fast, int (*finish)());
