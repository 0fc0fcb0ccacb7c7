// The screens drawn with kept renderings (texts, and the field under the floor and the landed
// rocks) against the same screens drawn without them: the field as the game draws it sprite by
// sprite, every screen with its texts rendered and its pictures made anew, and texts against
// the font library's own rendering. The game's own art is used, so the sprites have their
// colour keys.
#include "core/frame.h"
#include "core/state.h"
#include "media/sprites.h"
#include "media/text.h"
#include "platform/display.h"
#include "play/field.h"
#include "play/play.h"
#include "play/rules.h"
#include "screens/screens.h"
#include "shell/shell.h"
#include "support.h"

#include <SDL_ttf.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Picture = std::vector<Uint16>;

Picture shownPicture() {
    Picture picture;
    SDL_LockSurface(screen);
    for (int y = 0; y < screen->h; y++) {
        const auto *row = reinterpret_cast<const Uint16 *>(
            static_cast<const Uint8 *>(screen->pixels) + y * screen->pitch);
        picture.insert(picture.end(), row, row + screen->w);
    }
    SDL_UnlockSurface(screen);
    return picture;
}

testing::AssertionResult samePictures(const Picture &plain, const Picture &kept) {
    int differing = 0, first = -1;
    for (size_t i = 0; i < plain.size(); i++)
        if (plain[i] != kept[i]) {
            if (first < 0) first = int(i);
            differing++;
        }
    if (!differing) return testing::AssertionSuccess();
    return testing::AssertionFailure() << differing << " pixels differ, the first at ("
                                       << first % screen->w << ", " << first / screen->w << ")";
}

// A text rendered afresh and blitted, as the font library gives it.
void plainText(SDL_Surface *surface, const std::string &text, int x, int y, uint8_t r, uint8_t g,
               uint8_t b) {
    SDL_Surface *rendered = TTF_RenderText_Solid(font, text.c_str(), {r, g, b, 0});
    SDL_Rect at = {Sint16(x), Sint16(y), 0, 0};
    SDL_BlitSurface(rendered, nullptr, surface, &at);
    SDL_FreeSurface(rendered);
}

// Draws the field both ways from the same state: from the kept pictures, and as the game
// draws it when it cannot keep them, every sprite on its own. The explosions age once, as
// every frame that shows the field ages them before drawing it.
testing::AssertionResult fieldAsPlain() {
    ageExplosions();
    SDL_FillRect(screen, nullptr, 0);
    drawPlayfieldSpriteBySprite();
    const Picture plain = shownPicture();
    SDL_FillRect(screen, nullptr, 0);
    drawPlayfield();
    return samePictures(plain, shownPicture());
}

// Runs one frame of the current screen, drawn with what earlier frames kept, and compares it
// with its picture drawn again with nothing kept: every text rendered anew and the field's
// pictures made anew. What this draw keeps, the next frame draws with.
testing::AssertionResult frameAsAfresh() {
    const ScreenState shown = updateFrame();
    drawScreen(shown);
    const Picture kept = shownPicture();
    forgetRenderedTexts();
    forgetPlayfieldPictures();
    drawScreen(shown);
    return samePictures(shownPicture(), kept);
}

// A level of a kind with every column holding a few rocks from a seed, the next rock in the
// air and the door at the top of a pile.
void pileUp(RockKind kind, unsigned seed) {
    seedRandom(seed);
    level = 4;
    startLevel();
    rockKind = kind;
    rockSize = kind == Big ? 32 : kind == Medium ? 16 : 8;
    landedRocks.clear();
    for (int x = 0; x < screenWidth; x += rockSize)
        for (int height = randomDraw() % 6; height > 0; height--)
            landedRocks.push_back({x, floorTileY - 16 * height, 0});
    fallingRocks = {{(randomDraw() % (screenWidth / rockSize)) * rockSize, 40, 1}};
    exitDoor = {96, 150};
}

} // namespace

TEST_F(GameTest, KeptFieldDrawsAsPlainWithTheHeroBehindThePileAndExplosions) {
    ASSERT_NE(font, nullptr);
    struct Place {
        const char *what;
        int32_t x, y, frame;
    };
    const Place heroPlaces[] = {{"in front of the background", 150, 30, 0},
                                {"among the rocks", 100, 170, 3},
                                {"in the floor", 40, 216, 12},
                                {"over the door", 100, 150, 9},
                                {"past the left edge", -9, 190, 5},
                                {"past the right edge", 312, 200, 14}};
    for (RockKind kind : {Big, Medium, Little})
        for (const Place &place : heroPlaces) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", hero " << place.what);
            pileUp(kind, 40 + kind);
            hero = {place.x, place.y, 0, place.frame};
            explosions = {{0, 48, 0}, {64, 150, 2}, {312, 200, 5}, {-4, 90, 4}, {8, 8, -1}};
            // Seven frames: the explosions run out, the rock falls on.
            for (int frame = 0; frame < 7; frame++) {
                SCOPED_TRACE(testing::Message() << "frame " << frame);
                ASSERT_TRUE(fieldAsPlain());
                fallingRocks[0].y += 2;
            }
        }
}

TEST_F(GameTest, KeptFieldFollowsLandingsNewLevelsAndChangedRocks) {
    seedRandom(7);
    lives = 3;
    level = 0;
    startLevel();
    hero = {160, 208, 0, 0};
    // Three levels, each until 30 rocks have landed or exploded, compared on every landing
    // and every tenth step between.
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(testing::Message() << "level " << level << ", kind " << rockKind);
        ASSERT_TRUE(fieldAsPlain());
        int landings = 0;
        for (int step = 0; landings < 30; step++) {
            const bool landed = stepRocks() != RockEvent::None;
            landings += landed;
            if (landed || step % 10 == 0) {
                SCOPED_TRACE(testing::Message() << "step " << step);
                ASSERT_TRUE(fieldAsPlain());
            }
        }
        startLevel();
    }
    // The list changed other than by landings: a rock taken out of the middle, one moved,
    // the last taken away, and the list given back as it was.
    while (landedRocks.size() < 5) stepRocks();
    ASSERT_TRUE(fieldAsPlain());
    const std::vector<Rock> before = landedRocks;
    landedRocks.erase(landedRocks.begin() + 1);
    EXPECT_TRUE(fieldAsPlain());
    landedRocks[0].y -= 16;
    EXPECT_TRUE(fieldAsPlain());
    landedRocks.pop_back();
    EXPECT_TRUE(fieldAsPlain());
    landedRocks = before;
    EXPECT_TRUE(fieldAsPlain());
    // The kind changed within a level.
    rockKind = RockKind((rockKind + 1) % 3);
    EXPECT_TRUE(fieldAsPlain());
}

TEST_F(GameTest, KeptFieldFollowsSpritesReplacedOrMissing) {
    pileUp(Medium, 3);
    hero = {100, 200, 0, 1};
    ASSERT_TRUE(fieldAsPlain());
    SDL_Surface *floorTile = bigRockFrames[0], *rock = mediumRockFrames[0];
    // Stand-ins without a colour key, magenta or near it among them, which then shows. Each
    // is released before the next is made, which may well get the same address.
    const Uint8 colours[][3] = {{255, 0, 255}, {0, 200, 0}, {255, 0, 254}, {10, 10, 10}};
    for (SDL_Surface **slot : {&bigRockFrames[0], &mediumRockFrames[0]}) {
        SDL_Surface *real = *slot;
        for (const auto &c : colours) {
            SCOPED_TRACE(testing::Message() << (slot == bigRockFrames ? "floor " : "rock ")
                                            << int(c[0]) << "," << int(c[1]) << "," << int(c[2]));
            const SDL_PixelFormat *f = screen->format;
            *slot = SDL_CreateRGBSurface(0, 32, 16, 16, f->Rmask, f->Gmask, f->Bmask, 0);
            SDL_FillRect(*slot, nullptr, SDL_MapRGB(f, c[0], c[1], c[2]));
            EXPECT_TRUE(fieldAsPlain());
            SDL_FreeSurface(*slot);
        }
        *slot = real;
    }
    // Missing pictures draw nothing, either way.
    bigRockFrames[0] = nullptr;
    mediumRockFrames[0] = nullptr;
    EXPECT_TRUE(fieldAsPlain());
    SDL_Surface *background = backgroundImage;
    backgroundImage = nullptr;
    EXPECT_TRUE(fieldAsPlain());
    backgroundImage = background;
    bigRockFrames[0] = floorTile;
    mediumRockFrames[0] = rock;
    EXPECT_TRUE(fieldAsPlain());
}

TEST_F(GameTest, KeptScreensDrawAsAfreshOnTitleMenuAndPause) {
    ASSERT_NE(font, nullptr);
    for (int frame = 0; frame < 3; frame++) {
        SCOPED_TRACE(testing::Message() << "title frame " << frame);
        EXPECT_TRUE(frameAsAfresh());
    }
    seedRandom(11);
    screenState = Menu;
    highlightedScore = 3;
    for (int frame = 0; frame < 6; frame++) {
        SCOPED_TRACE(testing::Message() << "menu frame " << frame);
        menuChoice = frame / 3;
        EXPECT_TRUE(frameAsAfresh());
    }
    pileUp(Little, 9);
    hero = {120, 190, 0, 2};
    explosions = {{40, 48, 0}, {200, 48, 3}};
    screenState = Pause;
    for (int frame = 0; frame < 8; frame++) {
        SCOPED_TRACE(testing::Message() << "pause frame " << frame);
        EXPECT_TRUE(frameAsAfresh());
        ASSERT_EQ(screenState, Pause);
    }
}

TEST_F(GameTest, KeptTextsFollowChangingNumbersAndColours) {
    ASSERT_NE(font, nullptr);
    struct Line {
        std::string text;
        uint8_t r, g, b;
    };
    // Far more texts than are kept, as the status line changes them, one of them again in
    // another colour as the menu's highlight draws it, and earlier ones again once they have
    // been let go.
    for (int32_t value : {0, 1, 9, 10, 99, 100, 0, 1}) {
        for (int i = 0; i < 60; i++) {
            const std::string score = "SCORE: " + std::to_string(value + i);
            const Line lines[] = {{score, 255, 255, 255},
                                  {score, 255, 0, 0},
                                  {"LIVES: " + std::to_string(i % 4), 255, 255, 255},
                                  {"LEVEL: " + std::to_string(1 + i / 7), 255, 255, 0}};
            SCOPED_TRACE(score);
            SDL_FillRect(screen, nullptr, 0);
            for (int n = 0; n < 4; n++)
                plainText(screen, lines[n].text, 10, 20 * n, lines[n].r, lines[n].g, lines[n].b);
            const Picture plain = shownPicture();
            SDL_FillRect(screen, nullptr, 0);
            for (int n = 0; n < 4; n++)
                drawText(screen, lines[n].text.c_str(), 10, int16_t(20 * n), lines[n].r, lines[n].g,
                         lines[n].b);
            ASSERT_TRUE(samePictures(plain, shownPicture()));
        }
    }
}

TEST_F(GameTest, KeptTextsDrawAsPlainClippedAndOnOtherSurfaces) {
    ASSERT_NE(font, nullptr);
    struct Place {
        int x, y;
    };
    // Last column, first column or both inked.
    const char *texts[] = {"SCORE: 123456", "SELECT - return to menu", "g j y q ,", "&A#"};
    const SDL_Rect clips[] = {{0, 0, 320, 240}, {50, 20, 100, 30}};
    for (const SDL_Rect &clip : clips)
        for (const char *text : texts) {
            int w, h;
            TTF_SizeText(font, text, &w, &h);
            // Inside, one pixel past each edge of the clip rectangle, and far past them.
            const int left = clip.x, top = clip.y, right = clip.x + clip.w,
                      bottom = clip.y + clip.h;
            const Place places[] = {{left + 2, top + 2},
                                    {left - 1, top + 2},
                                    {right - w + 1, top + 2},
                                    {left + 2, top - 1},
                                    {left + 2, bottom - h + 1},
                                    {-20, -6},
                                    {300, 232},
                                    {-200, 50},
                                    {0, 500}};
            for (const Place &p : places)
                for (int drawing = 0; drawing < 2; drawing++) {
                    SCOPED_TRACE(testing::Message() << text << " at " << p.x << "," << p.y
                                                    << ", clip " << clip.x << "," << clip.y);
                    SDL_Rect c = clip;
                    SDL_SetClipRect(screen, nullptr);
                    SDL_FillRect(screen, nullptr, 0);
                    SDL_SetClipRect(screen, &c);
                    plainText(screen, text, p.x, p.y, 255, 50, 50);
                    const Picture plain = shownPicture();
                    SDL_SetClipRect(screen, nullptr);
                    SDL_FillRect(screen, nullptr, 0);
                    SDL_SetClipRect(screen, &c);
                    drawText(screen, text, int16_t(p.x), int16_t(p.y), 255, 50, 50);
                    EXPECT_TRUE(samePictures(plain, shownPicture()));
                }
        }
    SDL_SetClipRect(screen, nullptr);
    // Surfaces of other layouts are blitted to as before: 15 and 32 bits.
    const Uint32 masks[][4] = {{0x7c00, 0x03e0, 0x001f, 0}, {0xff0000, 0xff00, 0xff, 0}};
    const int depths[] = {16, 32};
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(testing::Message() << depths[i] << " bits");
        SDL_Surface *plain =
            SDL_CreateRGBSurface(0, 120, 20, depths[i], masks[i][0], masks[i][1], masks[i][2], 0);
        SDL_Surface *kept =
            SDL_CreateRGBSurface(0, 120, 20, depths[i], masks[i][0], masks[i][1], masks[i][2], 0);
        plainText(plain, "LIVES: 3", 4, 2, 255, 255, 0);
        for (int drawing = 0; drawing < 2; drawing++) drawText(kept, "LIVES: 3", 4, 2, 255, 255, 0);
        const size_t bytes = size_t(plain->pitch) * plain->h;
        EXPECT_EQ(std::memcmp(plain->pixels, kept->pixels, bytes), 0);
        SDL_FreeSurface(plain);
        SDL_FreeSurface(kept);
    }
}
