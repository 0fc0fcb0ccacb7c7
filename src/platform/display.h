// The display: a desktop's window, the console's screen or a browser page's canvas, each
// set up as its platform needs.
#pragma once

struct SDL_Surface;

extern SDL_Surface *screen; // the 320x240, 16-bit display surface, once openDisplay opened it

// Starts SDL's video and joysticks, and its audio where it can: without it the game runs
// silently. False, with SDL's reason in SDL_GetError(), when SDL cannot start.
bool startSdl();

// Opens the game's screen, width by height pixels in 16 bits, with no pointer over it;
// nullptr, with SDL's reason in SDL_GetError(), when it cannot be opened.
SDL_Surface *openDisplay(int width, int height);
