// The stop signals: SIGINT, SIGTERM and SIGHUP (a closed terminal) end the game after the
// frame under way, through its shutdown, and then the process by the same signal.
#pragma once

// Catches the stop signals from now on; called before SDL starts, since SDL 1.2 turns
// signals that are left at their default into quit events.
void catchStopSignals();

// The stop signal caught, or 0 while none was.
int stopSignalCaught();

// Past a file-size limit a write then fails, and the recorder says so, instead of the
// signal ending the game.
void ignoreFileSizeSignal();

// Ends the process by the stop signal that ended the game, if one did; called last.
void endByStopSignal();
