#include "media/sprites.h"
#include "media/text.h"
#include "play/play.h"
#include "shell/shell.h"
#include "shell/state.h"

#include <cstdio>

namespace {

// The frames of the current level's rock kind.
SDL_Surface **rockFrames() {
    switch (rockKind) {
    case Medium:
        return mediumRockFrames;
    case Little:
        return littleRockFrames;
    case Big:
        break;
    }
    return bigRockFrames;
}

// Draws "label: value" in white; the buffer holds any int32 value.
void drawNumber(const char *format, int32_t value, int16_t x) {
    char text[32];
    std::snprintf(text, sizeof text, format, int(value));
    drawText(screen, text, x, 0, 255, 255, 255);
}

} // namespace

// Back to front: the hero is drawn before the floor and the rocks, which cover it.
void drawPlayfield() {
    drawSprite(backgroundImage, 0, 0);
    drawSprite(exitImage, exitDoor.x, exitDoor.y);
    drawSprite(heroFrames[hero.frame], hero.x, hero.y);
    for (int32_t x = 0; x < 320; x += 32) drawSprite(bigRockFrames[0], x, 224);
    SDL_Surface **frames = rockFrames();
    for (const Rock &rock : landedRocks) drawSprite(frames[0], rock.x, rock.y);
    for (const Rock &rock : fallingRocks) drawSprite(frames[0], rock.x, rock.y);
    // Explosions age here, as they are drawn, so they play out during a pause too.
    for (Explosion &explosion : explosions) {
        if (explosion.frame < 0 || explosion.frame > 5) continue;
        SDL_Surface *picture = frames[explosion.frame];
        explosion.frame += 1;
        drawSprite(picture, explosion.x, explosion.y);
    }
    drawNumber("LEVEL: %i", level, 5);
    drawNumber("LIVES: %i", lives, 120);
    drawNumber("SCORE: %i", score, 220);
}
