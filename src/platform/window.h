// The desktop's window: the library's defaults for it and the switch to full screen.
// On the console both do nothing: its screen is the display. In a browser the page's
// canvas is the window, and the page scales it.
#pragma once

// Sets the SDL library's defaults for a desktop, unless the player has set them: a window
// three times the screen's size with sharp pixels, and pads in the standard layout.
// Called by startUp before SDL starts.
void setDesktopDefaults();

// Switches between a window and full screen, keeping the screen's shape and sharp pixels;
// called by the controls on F11 or Alt+Enter.
void toggleFullScreen();
