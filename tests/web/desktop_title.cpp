// Writes the desktop's title screen, as the game shows it after its first frame, to a file:
// the 320x240 screen's 16-bit RGB565 values, row by row, little-endian. The browser test
// compares the page's canvas with it. Run from the game folder, on SDL's dummy drivers.
#include "platform/display.h"
#include "shell/shell.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: desktop_title FILE\n");
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!startUp(1)) return 2;
    runFrame();
    std::FILE *file = std::fopen(argv[1], "wb");
    if (!file) return 2;
    SDL_LockSurface(screen);
    for (int y = 0; y < screen->h; y++) {
        const auto *row = static_cast<const Uint8 *>(screen->pixels) + y * screen->pitch;
        std::fwrite(row, 2, size_t(screen->w), file);
    }
    SDL_UnlockSurface(screen);
    bool written = std::fclose(file) == 0;
    shutDown();
    return written ? 0 : 2;
}
