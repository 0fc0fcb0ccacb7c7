// Loading the picture files: cutting strips into frames, keying magenta, and what a
// missing or odd file leaves behind. Each test works in a folder of its own pictures.
#include "core/state.h"
#include "media/sprites.h"
#include "platform/display.h"
#include "shell/shell.h"
#include "support.h"

#include <SDL.h>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

const Rgb magenta = {255, 0, 255};
const Rgb black = {0, 0, 0};

// Writes a 24-bit BMP whose pixel (x, y) has the colour paint(x, y).
void writeBmp(const fs::path &path, int w, int h, const std::function<Rgb(int, int)> &paint) {
    SDL_Surface *picture = SDL_CreateRGBSurface(0, w, h, 24, 0xFF0000, 0xFF00, 0xFF, 0);
    ASSERT_NE(picture, nullptr);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            Rgb c = paint(x, y);
            Uint8 *p = static_cast<Uint8 *>(picture->pixels) + y * picture->pitch + x * 3;
            Uint32 value = SDL_MapRGB(picture->format, c.r, c.g, c.b);
            p[0] = Uint8(value);
            p[1] = Uint8(value >> 8);
            p[2] = Uint8(value >> 16);
        }
    ASSERT_EQ(SDL_SaveBMP(picture, path.c_str()), 0);
    SDL_FreeSurface(picture);
}

// Cell i of a strip is filled with a grey of 20 * (i + 1), so each frame shows where it
// came from; its top-left pixel is magenta.
Rgb stripCell(int x, int y, int cellWidth) {
    if (x % cellWidth == 0 && y == 0) return magenta;
    Uint8 grey = Uint8(20 * (x / cellWidth + 1));
    return {grey, grey, grey};
}

Rgb surfacePixel(SDL_Surface *surface, int x, int y) {
    SDL_LockSurface(surface);
    Uint16 value =
        reinterpret_cast<Uint16 *>(static_cast<Uint8 *>(surface->pixels) + y * surface->pitch)[x];
    SDL_UnlockSurface(surface);
    Rgb c;
    SDL_GetRGB(value, surface->format, &c.r, &c.g, &c.b);
    return c;
}

// A colour as the 16-bit display holds it.
Rgb in16Bits(Rgb c) {
    Rgb held;
    SDL_GetRGB(SDL_MapRGB(screen->format, c.r, c.g, c.b), screen->format, &held.r, &held.g,
               &held.b);
    return held;
}

Rgb grey(int level) {
    return in16Bits({Uint8(level), Uint8(level), Uint8(level)});
}

int countSurfaces() {
    int count = (backgroundImage != nullptr) + (exitImage != nullptr);
    for (SDL_Surface *f : heroFrames) count += f != nullptr;
    for (SDL_Surface **set : {bigRockFrames, mediumRockFrames, littleRockFrames})
        for (int i = 0; i < rockFrameCount; i++) count += set[i] != nullptr;
    return count;
}

// The game started in a folder of its own whose data/ the test fills first.
class Sprites : public testing::Test {
  protected:
    fs::path folder;
    fs::path home;

    void SetUp() override {
        home = fs::current_path();
        char name[] = "/tmp/skyscree-sprites-XXXXXX";
        folder = mkdtemp(name);
        fs::create_directories(folder / "data");
        fs::current_path(folder);
    }
    void TearDown() override {
        shutDown();
        fs::current_path(home);
        fs::remove_all(folder);
    }

    void writeAll() {
        writeBmp("data/back.bmp", 320, 240, [](int x, int) {
            return x < 8 ? magenta : Rgb{0, 0, 200};
        });
        writeBmp("data/exit.bmp", 16, 16, [](int x, int) {
            return x < 8 ? magenta : Rgb{200, 100, 0};
        });
        writeBmp("data/hero.bmp", 288, 16, [](int x, int y) { return stripCell(x, y, 16); });
        writeBmp("data/rock-big.bmp", 256, 16, [](int x, int y) { return stripCell(x, y, 32); });
        writeBmp("data/rock-med.bmp", 128, 16, [](int x, int y) { return stripCell(x, y, 16); });
        writeBmp("data/rock-lit.bmp", 64, 16, [](int x, int y) { return stripCell(x, y, 8); });
    }
};

} // namespace

TEST_F(Sprites, CutsAllSixFilesIntoFortyFourFramesOfTheirSizes) {
    writeAll();
    ASSERT_TRUE(startUp());
    EXPECT_EQ(countSurfaces(), 44);
    struct Set {
        SDL_Surface **frames;
        int count, w, h;
    };
    const Set sets[] = {{&backgroundImage, 1, 320, 240}, {&exitImage, 1, 16, 16},
                        {heroFrames, 18, 16, 16},        {bigRockFrames, 8, 32, 16},
                        {mediumRockFrames, 8, 16, 16},   {littleRockFrames, 8, 8, 16}};
    for (const Set &set : sets)
        for (int i = 0; i < set.count; i++) {
            SCOPED_TRACE(testing::Message() << set.w << "x" << set.h << " frame " << i);
            ASSERT_NE(set.frames[i], nullptr);
            EXPECT_EQ(set.frames[i]->w, set.w);
            EXPECT_EQ(set.frames[i]->h, set.h);
            EXPECT_EQ(set.frames[i]->format->BitsPerPixel, 16);
        }
    // Each frame holds its own cell of the strip.
    for (int i = 0; i < heroFrameCount; i++)
        EXPECT_EQ(surfacePixel(heroFrames[i], 5, 5), grey(20 * (i + 1)));
}

TEST_F(Sprites, MagentaIsTransparentExceptInTheBackground) {
    writeAll();
    ASSERT_TRUE(startUp());
    Uint32 key = SDL_MapRGB(screen->format, 255, 0, 255);
    EXPECT_EQ(heroFrames[3]->format->colorkey, key);
    EXPECT_TRUE(heroFrames[3]->flags & SDL_SRCCOLORKEY);
    EXPECT_FALSE(backgroundImage->flags & SDL_SRCCOLORKEY);

    SDL_Rect at = {0, 0, 0, 0};
    SDL_BlitSurface(backgroundImage, nullptr, screen, &at);
    EXPECT_EQ(pixelAt(0, 100), magenta); // drawn as it is
    SDL_FillRect(screen, nullptr, 0);
    at = {100, 100, 0, 0};
    SDL_BlitSurface(heroFrames[3], nullptr, screen, &at);
    EXPECT_EQ(pixelAt(100, 100), black); // the magenta corner let the black through
    EXPECT_NE(pixelAt(101, 100), black);
    SDL_BlitSurface(exitImage, nullptr, screen, &at);
    EXPECT_NE(pixelAt(100, 100), magenta);
}

TEST_F(Sprites, AMissingFileLeavesOnlyItsOwnPicturesOutAndTheGameRuns) {
    writeAll();
    fs::remove("data/hero.bmp");
    fs::remove("data/back.bmp");
    fs::remove("data/exit.bmp");
    ASSERT_TRUE(startUp());
    for (SDL_Surface *frame : heroFrames) EXPECT_EQ(frame, nullptr);
    EXPECT_EQ(countSurfaces(), 2 + 24);
    // Background and door stay as black surfaces; the door still has its key.
    ASSERT_NE(backgroundImage, nullptr);
    ASSERT_NE(exitImage, nullptr);
    EXPECT_EQ(surfacePixel(backgroundImage, 10, 10), black);
    EXPECT_TRUE(exitImage->flags & SDL_SRCCOLORKEY);
    for (int i = 0; i < 3; i++) runFrame();
}

TEST_F(Sprites, ANarrowStripLeavesFramesBeyondItsEdgeBlack) {
    writeAll();
    // 2.5 cells wide, and taller than a cell: only the top row of cells counts.
    writeBmp("data/rock-big.bmp", 80, 40, [](int x, int y) {
        return y >= 16 ? Rgb{255, 255, 255} : stripCell(x, y, 32);
    });
    ASSERT_TRUE(startUp());
    EXPECT_EQ(surfacePixel(bigRockFrames[1], 5, 15), grey(40));
    EXPECT_EQ(surfacePixel(bigRockFrames[2], 15, 15), grey(60)); // the cut cell, in part
    EXPECT_EQ(surfacePixel(bigRockFrames[2], 16, 5), black);     // and the rest black
    for (int i = 3; i < rockFrameCount; i++) {
        ASSERT_NE(bigRockFrames[i], nullptr);
        EXPECT_EQ(surfacePixel(bigRockFrames[i], 10, 10), black);
    }
}

TEST_F(Sprites, FreeingReleasesWhatExistsAndClearsIt) {
    writeAll();
    fs::remove("data/rock-med.bmp");
    ASSERT_TRUE(startUp());
    freeImages();
    EXPECT_EQ(countSurfaces(), 0);
    freeImages(); // shutdown frees again: nothing is left to release twice
}
