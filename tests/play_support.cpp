#include "play_support.h"
#include "platform/display.h"

#include "core/state.h"
#include "media/sounds.h"
#include "media/sprites.h"
#include "media/text.h"
#include "play/play.h"
#include "shell/shell.h"

#include <cstdlib>
#include <vector>

namespace {

// Same order as the table in sheet(): big, medium, little. The kind loops index both with one
// number, so they must change together.
constexpr int sheetWidths[3] = {32, 16, 8};

SDL_Surface *solid(int w, int h, Rgb colour) {
    const SDL_PixelFormat *f = screen->format;
    SDL_Surface *s = SDL_CreateRGBSurface(0, w, h, 16, f->Rmask, f->Gmask, f->Bmask, 0);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, colour.r, colour.g, colour.b));
    return s;
}

// Every picture and sound the play field uses, for saving and restoring.
struct Media {
    SDL_Surface *background, *exit, *hero[heroFrameCount], *rocks[3][rockFrameCount];
    Mix_Chunk *sounds[6];
};

Media realMedia;
// Mix_QuickLoad_RAW does not copy its samples, so this buffer must outlive the chunks made from
// it. All six share it and differ only in their chunk pointers.
std::vector<Uint8> silence(22050 * 4); // a second of 16-bit stereo at 22050 Hz

SDL_Surface **sheet(int kind) {
    SDL_Surface **sheets[3] = {bigRockFrames, mediumRockFrames, littleRockFrames};
    return sheets[kind];
}

Mix_Chunk **soundSlot(int i) {
    Mix_Chunk **slots[6] = {&hitSound, &explosionSound, &ticSound,
                            &tacSound, &shoutSound,     &jumpSound};
    return slots[i];
}

} // namespace

Rgb sheetColour(int kind, int frame) {
    // Red tells the frame and green the kind: Medium, frame 2 gives {88, 120, 16}. Frame 8 still
    // fits with red 232; frame 9 would reach 256 and wrap to 0.
    return {uint8_t(40 + 24 * frame), uint8_t(kind == Big ? 200 : kind == Medium ? 120 : 40), 16};
}

Rgb shown(Rgb c) {
    Rgb colour;
    SDL_GetRGB(SDL_MapRGB(screen->format, c.r, c.g, c.b), screen->format, &colour.r, &colour.g,
               &colour.b);
    return colour;
}

int playingCount(Mix_Chunk *chunk) {
    int count = 0;
    // Passing -1 reads the number of channels without changing it. Mix_Playing is needed as well,
    // since a channel that has finished can still name its last chunk.
    for (int channel = 0; channel < Mix_AllocateChannels(-1); channel++)
        if (Mix_Playing(channel) && Mix_GetChunk(channel) == chunk) count++;
    return count;
}

void haltSounds() {
    Mix_HaltChannel(-1);
}

bool statusLineIs(const char *levelText, const char *livesText, const char *scoreText) {
    // The wanted rows are drawn with the game's own drawText, so this checks wording, place and
    // colour, not the font. Anything else in the top 16 rows, such as a rock, makes the answer
    // false.
    SDL_Surface *expected = solid(320, 16, fieldColour);
    drawText(expected, levelText, 5, 0, 255, 255, 255);
    drawText(expected, livesText, 120, 0, 255, 255, 255);
    drawText(expected, scoreText, 220, 0, 255, 255, 255);
    bool same = true;
    for (int y = 0; y < 16 && same; y++)
        for (int x = 0; x < 320 && same; x++) {
            Rgb want;
            SDL_LockSurface(expected);
            // The pitch counts bytes and a pixel takes two, hence the halving.
            Uint16 pixel =
                static_cast<const Uint16 *>(expected->pixels)[y * expected->pitch / 2 + x];
            SDL_UnlockSurface(expected);
            SDL_GetRGB(pixel, expected->format, &want.r, &want.g, &want.b);
            same = pixelAt(x, y) == want;
        }
    SDL_FreeSurface(expected);
    return same;
}

void PlayTest::SetUp() {
    GameTest::SetUp();
    if (HasFatalFailure()) return;
    realMedia.background = backgroundImage;
    realMedia.exit = exitImage;
    backgroundImage = solid(320, 240, fieldColour);
    exitImage = solid(16, 16, doorColour);
    for (int i = 0; i < heroFrameCount; i++) {
        realMedia.hero[i] = heroFrames[i];
        heroFrames[i] = solid(16, 16, heroColour);
    }
    for (int kind = 0; kind < 3; kind++)
        for (int i = 0; i < rockFrameCount; i++) {
            realMedia.rocks[kind][i] = sheet(kind)[i];
            sheet(kind)[i] = solid(sheetWidths[kind], 16, sheetColour(kind, i));
        }
    for (int i = 0; i < 6; i++) {
        realMedia.sounds[i] = *soundSlot(i);
        *soundSlot(i) = Mix_QuickLoad_RAW(silence.data(), Uint32(silence.size()));
    }
    ASSERT_NE(Mix_QuerySpec(nullptr, nullptr, nullptr), 0) << "no audio device";
}

void PlayTest::TearDown() {
    haltSounds();
    SDL_FreeSurface(backgroundImage);
    SDL_FreeSurface(exitImage);
    backgroundImage = realMedia.background;
    exitImage = realMedia.exit;
    for (int i = 0; i < heroFrameCount; i++) {
        SDL_FreeSurface(heroFrames[i]);
        heroFrames[i] = realMedia.hero[i];
    }
    for (int kind = 0; kind < 3; kind++)
        for (int i = 0; i < rockFrameCount; i++) {
            SDL_FreeSurface(sheet(kind)[i]);
            sheet(kind)[i] = realMedia.rocks[kind][i];
        }
    for (int i = 0; i < 6; i++) {
        Mix_FreeChunk(*soundSlot(i));
        *soundSlot(i) = realMedia.sounds[i];
    }
    GameTest::TearDown();
}

void PlayTest::startGame(unsigned seed) {
    seedRandom(seed);
    lives = 3;
    // startLevel raises the level itself, so 0 here gives level 1.
    level = 0;
    score = 0;
    startLevel();
    screenState = Play;
}
