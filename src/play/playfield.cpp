#include "core/state.h"
#include "media/sprites.h"
#include "media/text.h"
#include "platform/display.h"
#include "play/field.h"
#include "play/play.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The floor and the landed rocks change only when a rock lands or a level starts, so they
// are drawn into two pictures kept from frame to frame:
// - the field: the cleared screen with the background, the floor and the rocks over it;
// - the pile: the floor and the rocks alone, on a colour key that no pixel of theirs has.
// A frame copies the field and draws the door and the hero, then the pile over just those
// two, which gives what drawing everything in order gives.
// The pictures are made once for the display and drawn again whenever what they show changes.
struct KeptPictures {
    SDL_Surface *field = nullptr;
    SDL_Surface *pile = nullptr;
    SDL_Surface *display = nullptr; // the display they were made for
    bool drawn = false;             // whether they show the sprites and rocks below
    // The sprites are held (their reference count raised), so that a released sprite's
    // address cannot come back as another one's while the pictures show it.
    SDL_Surface *background = nullptr;
    SDL_Surface *floorTile = nullptr;
    SDL_Surface *rock = nullptr;
    std::vector<Rock> rocks; // the landed rocks drawn, in order
};

KeptPictures kept;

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

void hold(SDL_Surface *sprite) {
    if (sprite) sprite->refcount += 1;
}

void release(SDL_Surface *&surface) {
    if (surface) SDL_FreeSurface(surface);
    surface = nullptr;
}

// Whether a sprite blits onto a picture in the display's layout exactly as onto the display:
// no blending with what is under it, and pixels already in that layout.
bool drawsAsOnDisplay(const SDL_Surface *sprite) {
    if (!sprite) return true;
    const SDL_PixelFormat *a = sprite->format, *b = screen->format;
    return !(sprite->flags & SDL_SRCALPHA) && a->BitsPerPixel == 16 && b->BitsPerPixel == 16 &&
           a->Rmask == b->Rmask && a->Gmask == b->Gmask && a->Bmask == b->Bmask &&
           a->Amask == b->Amask;
}

void markPixels(SDL_Surface *sprite, std::vector<bool> &used) {
    if (!sprite) return;
    SDL_LockSurface(sprite);
    for (int y = 0; y < sprite->h; y++) {
        const auto *row = reinterpret_cast<const Uint16 *>(
            static_cast<const Uint8 *>(sprite->pixels) + y * sprite->pitch);
        for (int x = 0; x < sprite->w; x++) used[row[x]] = true;
    }
    SDL_UnlockSurface(sprite);
}

// A pixel value that none of the floor tile's and the rock's pixels has, searched from
// magenta on; false when they use every value.
bool unusedPixel(SDL_Surface *floorTile, SDL_Surface *rock, Uint16 &value) {
    std::vector<bool> used(1 << 16);
    markPixels(floorTile, used);
    markPixels(rock, used);
    const Uint32 magenta = SDL_MapRGB(screen->format, 255, 0, 255);
    for (Uint32 i = 0; i < used.size(); i++) {
        value = Uint16(magenta + i);
        if (!used[value]) return true;
    }
    return false;
}

SDL_Surface *newPicture() {
    const SDL_PixelFormat *f = screen->format;
    return SDL_CreateRGBSurface(0, screen->w, screen->h, 16, f->Rmask, f->Gmask, f->Bmask,
                                f->Amask);
}

void blitOnto(SDL_Surface *picture, SDL_Surface *sprite, int32_t x, int32_t y) {
    if (!sprite) return;
    SDL_Rect at = {Sint16(x), Sint16(y), 0, 0};
    SDL_BlitSurface(sprite, nullptr, picture, &at);
}

// Adds the landed rocks not drawn yet to both pictures.
void addRocks() {
    for (size_t i = kept.rocks.size(); i < landedRocks.size(); i++) {
        const Rock &rock = landedRocks[i];
        blitOnto(kept.field, kept.rock, rock.x, rock.y);
        blitOnto(kept.pile, kept.rock, rock.x, rock.y);
        kept.rocks.push_back(rock);
    }
}

// Makes the two pictures for the display, unless they are made already.
bool makePictures() {
    if (kept.field && kept.display == screen) return true;
    release(kept.field);
    release(kept.pile);
    kept.display = screen;
    kept.field = newPicture();
    kept.pile = newPicture();
    return kept.field && kept.pile;
}

// Lets go of the sprites and rocks the pictures show, so that they are drawn afresh.
void letGoOfSprites() {
    kept.drawn = false;
    release(kept.background);
    release(kept.floorTile);
    release(kept.rock);
    kept.rocks.clear();
}

// Draws both pictures afresh from the current sprites and landed rocks; false when they
// cannot be made.
bool drawPictures() {
    letGoOfSprites();
    SDL_Surface *floorTile = bigRockFrames[0], *rock = rockFrames()[0];
    Uint16 key;
    if (!makePictures() || !unusedPixel(floorTile, rock, key)) return false;
    kept.background = backgroundImage;
    kept.floorTile = floorTile;
    kept.rock = rock;
    hold(kept.background);
    hold(kept.floorTile);
    hold(kept.rock);
    SDL_FillRect(kept.field, nullptr, 0);
    blitOnto(kept.field, kept.background, 0, 0);
    SDL_FillRect(kept.pile, nullptr, key);
    SDL_SetColorKey(kept.pile, SDL_SRCCOLORKEY, key);
    for (int32_t x = 0; x < screenWidth; x += 32) {
        blitOnto(kept.field, kept.floorTile, x, floorTileY);
        blitOnto(kept.pile, kept.floorTile, x, floorTileY);
    }
    addRocks();
    kept.drawn = true;
    return true;
}

bool samePlace(const Rock &a, const Rock &b) {
    return a.x == b.x && a.y == b.y;
}

// Whether the pictures show the current sprites and the landed rocks drawn so far still
// lead the list, in order.
bool picturesCurrent() {
    return kept.drawn && kept.display == screen && kept.background == backgroundImage &&
           kept.floorTile == bigRockFrames[0] && kept.rock == rockFrames()[0] &&
           kept.rocks.size() <= landedRocks.size() &&
           std::equal(kept.rocks.begin(), kept.rocks.end(), landedRocks.begin(), samePlace);
}

// Brings the pictures up to date: new landed rocks are added, anything else redraws them.
// False when the field must be drawn sprite by sprite instead.
bool updatePictures() {
    if (!drawsAsOnDisplay(bigRockFrames[0]) || !drawsAsOnDisplay(rockFrames()[0]) ||
        screen->format->BitsPerPixel != 16) {
        letGoOfSprites();
        return false;
    }
    if (!picturesCurrent()) return drawPictures();
    addRocks();
    return true;
}

// The pile over a sprite drawn at (x, y), as the floor and the rocks drawn after it cover it.
void coverWithPile(const SDL_Surface *sprite, int32_t x, int32_t y) {
    if (!sprite) return;
    SDL_Rect part = {Sint16(x), Sint16(y), Uint16(sprite->w), Uint16(sprite->h)};
    SDL_Rect at = {Sint16(x), Sint16(y), 0, 0};
    SDL_BlitSurface(kept.pile, &part, screen, &at);
}

// The field under what moves, back to front, every sprite drawn on its own: the hero before
// the floor and the rocks, which cover it.
void drawStillParts() {
    drawSprite(backgroundImage, 0, 0);
    drawSprite(exitImage, exitDoor.x, exitDoor.y);
    drawSprite(heroFrames[hero.frame], hero.x, hero.y);
    for (int32_t x = 0; x < screenWidth; x += 32) drawSprite(bigRockFrames[0], x, floorTileY);
    SDL_Surface **frames = rockFrames();
    for (const Rock &rock : landedRocks) drawSprite(frames[0], rock.x, rock.y);
}

// The same from the kept field and pile.
void drawStillPartsFromPictures() {
    SDL_BlitSurface(kept.field, nullptr, screen, nullptr);
    SDL_Surface *heroFrame = heroFrames[hero.frame];
    drawSprite(exitImage, exitDoor.x, exitDoor.y);
    drawSprite(heroFrame, hero.x, hero.y);
    coverWithPile(exitImage, exitDoor.x, exitDoor.y);
    coverWithPile(heroFrame, hero.x, hero.y);
}

// What moves over the floor and the pile: the rock in flight, the explosions, the status line.
void drawMovingParts() {
    SDL_Surface **frames = rockFrames();
    for (const Rock &rock : fallingRocks) drawSprite(frames[0], rock.x, rock.y);
    for (const Explosion &explosion : shownExplosions)
        drawSprite(frames[explosion.frame], explosion.x, explosion.y);
    drawNumber("LEVEL: %i", level, 5);
    drawNumber("LIVES: %i", lives, 120);
    drawNumber("SCORE: %i", score, 220);
}

} // namespace

void drawPlayfield() {
    if (!updatePictures()) {
        drawPlayfieldSpriteBySprite();
        return;
    }
    drawStillPartsFromPictures();
    drawMovingParts();
}

void drawPlayfieldSpriteBySprite() {
    drawStillParts();
    drawMovingParts();
}

void forgetPlayfieldPictures() {
    letGoOfSprites();
    release(kept.field);
    release(kept.pile);
    kept.display = nullptr;
}
