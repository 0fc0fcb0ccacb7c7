// The game on a damaged copy of its folder. Each case breaks one media file (or takes the
// audio device or every file away), starts the game there, plays 1,000 frames through the
// real per-frame dispatch and shuts down. What failed to load must be left out (a null
// frame or chunk, a black picture, no font) and what loaded must hold the file's pixels,
// black wherever the file had none. Each case runs in a process of its own.
#include "core/state.h"
#include "media/sounds.h"
#include "media/sprites.h"
#include "media/text.h"
#include "platform/controls.h"
#include "shell/shell.h"
#include "support.h"
#include "testfiles.h"

#include <SDL.h>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---- The media as the game loads them.

enum class Kind { Picture, Sound, Font };

struct Medium {
    const char *file;
    Kind kind;
    SDL_Surface **frames; // pictures: the surfaces cut from the file
    int count, cellWidth, cellHeight;
    Mix_Chunk **chunk; // sounds
};

// The pointers are to the game's globals; the frames' arrays are read after start-up.
const Medium media[] = {
    {"back.bmp", Kind::Picture, &backgroundImage, 1, 320, 240, nullptr},
    {"exit.bmp", Kind::Picture, &exitImage, 1, 16, 16, nullptr},
    {"hero.bmp", Kind::Picture, heroFrames, heroFrameCount, 16, 16, nullptr},
    {"rock-big.bmp", Kind::Picture, bigRockFrames, rockFrameCount, 32, 16, nullptr},
    {"rock-med.bmp", Kind::Picture, mediumRockFrames, rockFrameCount, 16, 16, nullptr},
    {"rock-lit.bmp", Kind::Picture, littleRockFrames, rockFrameCount, 8, 16, nullptr},
    {"hit.wav", Kind::Sound, nullptr, 0, 0, 0, &hitSound},
    {"explosion.wav", Kind::Sound, nullptr, 0, 0, 0, &explosionSound},
    {"tic.wav", Kind::Sound, nullptr, 0, 0, 0, &ticSound},
    {"tac.wav", Kind::Sound, nullptr, 0, 0, 0, &tacSound},
    {"shout.wav", Kind::Sound, nullptr, 0, 0, 0, &shoutSound},
    {"jump.wav", Kind::Sound, nullptr, 0, 0, 0, &jumpSound},
    {"arial.ttf", Kind::Font, nullptr, 0, 0, 0, nullptr},
};

// Background and door are always made, black when their file gave nothing; a strip that
// gave nothing leaves every frame null.
bool alwaysMade(const Medium &m) {
    return m.frames == &backgroundImage || m.frames == &exitImage;
}

// ---- The faults.

enum class Fault {
    None,         // the folder as the build made it
    Missing,      // the file is not there
    Empty,        // zero bytes
    CutInHalf,    // the first half of the real file
    RandomBytes,  // 4096 random bytes
    WrongKind,    // a WAV named .bmp, a BMP named .wav or .ttf
    HugeSize,     // a BMP declaring 100000 x 100000 pixels; a WAV declaring 2 GB of samples
    SizeOverflow, // a BMP of 65536 x 65536 8-bit pixels: w * h wraps to 0 in 32 bits
    OnePixel,     // a 1 x 1 picture
    Palettized,   // an 8-bit picture with a palette
    RunLength,    // an 8-bit picture, run-length encoded: far fewer bytes than pixels
    ThirtyTwoBit, // a 32-bit picture with an alpha channel
    Narrow,       // 5/16 of the expected width, so a cell is cut by the edge
    Tall,         // twice the expected height
    TopDown,      // rows stored from the top down, as a negative height declares
    ZeroWidth,    // a BMP declaring 0 pixels across
    HugeRle8,     // a 1 KB run-length encoded 8-bit BMP declaring 12000 x 12000 pixels
    HugeRle4,     // the same, 4-bit
    HugeThinRows, // a 1-bit BMP 7 pixels across, rows of 0 whole bytes, 150 million rows
    OddSound,     // 8-bit mono at 11025 Hz where the device plays 16-bit stereo at 22050 Hz
    NoAudio,      // no audio device at all
    NoFiles,      // an empty data folder
};

const char *faultName(Fault f) {
    const char *names[] = {
        "None",         "Missing",      "Empty",    "CutInHalf",  "RandomBytes", "WrongKind",
        "HugeSize",     "SizeOverflow", "OnePixel", "Palettized", "RunLength",   "ThirtyTwoBit",
        "Narrow",       "Tall",         "TopDown",  "ZeroWidth",  "HugeRle8",    "HugeRle4",
        "HugeThinRows", "OddSound",     "NoAudio",  "NoFiles"};
    return names[int(f)];
}

// What the game makes of a file with a fault: it is left out, or taken in whole.
enum class Outcome { LeftOut, Loaded };

struct Rule {
    Kind kind;
    Fault fault;
    Outcome outcome;
};

// The outcome of each fault the test applies to each kind of file. A WAV cut in half or
// declaring more samples than it holds is still taken in, as SDL keeps the sample frames
// that are there; so is a font cut in half, whose table directory FreeType finds at its
// start.
const Rule rules[] = {
    {Kind::Picture, Fault::Missing, Outcome::LeftOut},
    {Kind::Picture, Fault::Empty, Outcome::LeftOut},
    {Kind::Picture, Fault::CutInHalf, Outcome::LeftOut},
    {Kind::Picture, Fault::RandomBytes, Outcome::LeftOut},
    {Kind::Picture, Fault::WrongKind, Outcome::LeftOut},
    {Kind::Picture, Fault::HugeSize, Outcome::LeftOut},
    {Kind::Picture, Fault::SizeOverflow, Outcome::LeftOut},
    {Kind::Picture, Fault::OnePixel, Outcome::Loaded},
    {Kind::Picture, Fault::Palettized, Outcome::Loaded},
    {Kind::Picture, Fault::RunLength, Outcome::Loaded},
    {Kind::Picture, Fault::ThirtyTwoBit, Outcome::Loaded},
    {Kind::Picture, Fault::Narrow, Outcome::Loaded},
    {Kind::Picture, Fault::Tall, Outcome::Loaded},
    {Kind::Picture, Fault::TopDown, Outcome::Loaded},
    {Kind::Picture, Fault::ZeroWidth, Outcome::LeftOut},
    {Kind::Picture, Fault::HugeRle8, Outcome::LeftOut},
    {Kind::Picture, Fault::HugeRle4, Outcome::LeftOut},
    {Kind::Picture, Fault::HugeThinRows, Outcome::LeftOut},
    {Kind::Sound, Fault::Missing, Outcome::LeftOut},
    {Kind::Sound, Fault::Empty, Outcome::LeftOut},
    {Kind::Sound, Fault::CutInHalf, Outcome::Loaded},
    {Kind::Sound, Fault::RandomBytes, Outcome::LeftOut},
    {Kind::Sound, Fault::WrongKind, Outcome::LeftOut},
    {Kind::Sound, Fault::HugeSize, Outcome::Loaded},
    {Kind::Sound, Fault::OddSound, Outcome::Loaded},
    {Kind::Font, Fault::Missing, Outcome::LeftOut},
    {Kind::Font, Fault::Empty, Outcome::LeftOut},
    {Kind::Font, Fault::CutInHalf, Outcome::Loaded},
    {Kind::Font, Fault::RandomBytes, Outcome::LeftOut},
    {Kind::Font, Fault::WrongKind, Outcome::LeftOut},
};

// One case: a fault on one medium, or on the whole folder (medium null).
struct Case {
    const Medium *medium;
    Fault fault;
    Outcome outcome;
};

std::vector<Case> allCases() {
    std::vector<Case> cases = {{nullptr, Fault::None, Outcome::Loaded},
                               {nullptr, Fault::NoAudio, Outcome::LeftOut},
                               {nullptr, Fault::NoFiles, Outcome::LeftOut}};
    for (const Medium &m : media)
        for (const Rule &r : rules)
            if (r.kind == m.kind) cases.push_back({&m, r.fault, r.outcome});
    return cases;
}

std::string caseName(const testing::TestParamInfo<Case> &info) {
    std::string name = info.param.medium ? info.param.medium->file : "folder";
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name + "_" + faultName(info.param.fault);
}

// ---- Files written byte by byte, so the test needs no tool to make them.

void put16(std::string &s, uint32_t v) {
    s += char(v);
    s += char(v >> 8);
}

void put32(std::string &s, uint32_t v) {
    put16(s, v);
    put16(s, v >> 16);
}

// Pixel (x, y) of a fixture picture made for cells of w x h: each cell its own colour,
// varied by row so that a picture read upside down shows, a magenta top-left corner for
// the colour key, and white below the first row of cells.
Rgb fixturePixel(int x, int y, int w, int h) {
    if (y >= h) return {255, 255, 255};
    if (x % w == 0 && y == 0) return {255, 0, 255};
    int cell = x / w;
    return {Uint8(30 + 12 * cell), Uint8(220 - 9 * cell), Uint8(40 + 50 * (y % 4))};
}

// How a fixture BMP holds its pixels: rows as they are from the bottom up (the usual way)
// or from the top down (a negative height), run-length encoded (8 bits), or not at all;
// or run-length encoded (4 or 8 bits) with nothing but the end of the picture, which leaves
// every pixel at the palette's first entry, white.
enum class Storage { Rows, TopDownRows, RunLength, HeaderOnly, RunLengthEndOnly };

// A BMP file of width x height at 8 (palette), 24 or 32 bits (with an alpha channel, all
// opaque), painted as fixturePixel for cells of cellWidth x cellHeight; with HeaderOnly
// or RunLengthEndOnly also at 1 or 4 bits (palette).
std::string bmpFile(int32_t width, int32_t height, int bits, int cellWidth, int cellHeight,
                    Storage storage = Storage::Rows) {
    std::vector<Rgb> palette;
    auto paletteIndex = [&](Rgb c) {
        for (size_t i = 0; i < palette.size(); i++)
            if (palette[i] == c) return char(i);
        palette.push_back(c);
        return char(palette.size() - 1);
    };
    const uint32_t rowBytes = (uint32_t(width) * bits / 8 + 3) & ~3u;
    std::string pixels;
    // Stored rows are padded to four bytes; encoded rows are runs of one palette entry
    // (count, entry) ended by 0 0, and the picture by 0 1.
    const bool topDown = storage == Storage::TopDownRows;
    const bool rowsStored = storage != Storage::HeaderOnly && storage != Storage::RunLengthEndOnly;
    for (int i = 0; i < height && rowsStored; i++) {
        const int y = topDown ? i : height - 1 - i;
        std::string row;
        for (int x = 0; x < width; x++) {
            Rgb c = fixturePixel(x, y, cellWidth, cellHeight);
            if (bits == 8) {
                row += paletteIndex(c);
            } else {
                row += {char(c.b), char(c.g), char(c.r)};
                if (bits == 32) row += char(255);
            }
        }
        if (storage != Storage::RunLength) {
            row.resize(rowBytes);
            pixels += row;
            continue;
        }
        for (size_t x = 0; x < row.size();) {
            size_t run = 1;
            while (x + run < row.size() && run < 255 && row[x + run] == row[x]) run++;
            pixels += {char(run), row[x]};
            x += run;
        }
        pixels += {0, 0};
    }
    const bool encoded = storage == Storage::RunLength || storage == Storage::RunLengthEndOnly;
    if (encoded) pixels += {0, 1};
    const uint32_t infoSize = bits == 32 ? 108 : 40; // 32 bits: a V4 header, for the masks
    const uint32_t colours = bits <= 8 ? 1u << bits : 0;
    const uint32_t offset = 14 + infoSize + colours * 4;
    const uint32_t compression = encoded ? (bits == 4 ? 2 : 1) : bits == 32 ? 3 : 0;
    std::string s = "BM";
    put32(s, offset + uint32_t(pixels.size()));
    put32(s, 0);
    put32(s, offset);
    put32(s, infoSize);
    put32(s, uint32_t(width));
    put32(s, uint32_t(topDown ? -height : height));
    put16(s, 1);
    put16(s, bits);
    put32(s, compression); // 0 rows as they are, 1 and 2 run-length 8 and 4 bits, 3 with masks
    put32(s, encoded ? uint32_t(pixels.size()) : rowBytes * height);
    put32(s, 2835);
    put32(s, 2835);
    put32(s, colours);
    put32(s, 0);
    if (bits == 32) {
        for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) put32(s, mask);
        put32(s, 0x73524742); // 'sRGB'
        s.append(48, '\0');   // end points and gammas, unused with sRGB
    }
    if (storage == Storage::RunLengthEndOnly) palette = {{255, 255, 255}};
    palette.resize(colours);
    for (const Rgb &c : palette) s += {char(c.b), char(c.g), char(c.r), 0};
    return s + pixels;
}

// A WAV file of PCM samples (a square wave), declaring dataSize bytes of samples.
std::string wavFile(uint32_t rate, int channels, int bits, uint32_t frames, uint32_t dataSize) {
    const uint32_t blockAlign = uint32_t(channels * bits / 8);
    std::string samples;
    for (uint32_t i = 0; i < frames * channels; i++) {
        bool high = (i / channels / 25) % 2;
        if (bits == 8) {
            samples += char(high ? 160 : 96);
        } else {
            put16(samples, uint16_t(high ? 6000 : -6000));
        }
    }
    std::string s = "RIFF";
    put32(s, 36 + uint32_t(samples.size()));
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, 1); // PCM
    put16(s, channels);
    put32(s, rate);
    put32(s, rate * blockAlign);
    put16(s, blockAlign);
    put16(s, bits);
    s += "data";
    put32(s, dataSize);
    return s + samples;
}

std::string wavFile(uint32_t rate, int channels, int bits, uint32_t frames) {
    return wavFile(rate, channels, bits, frames, frames * channels * bits / 8);
}

std::string randomBytes(size_t count) {
    std::mt19937 generator(1234);
    std::string s;
    for (size_t i = 0; i < count; i++) s += char(generator());
    return s;
}

// The picture a fixture fault writes for a medium: width, height and depth.
struct PictureSize {
    int width, height, bits;
};

PictureSize fixtureSize(const Medium &m, Fault fault) {
    const int width = m.cellWidth * m.count, height = m.cellHeight;
    switch (fault) {
    case Fault::OnePixel:
        return {1, 1, 24};
    case Fault::Palettized:
    case Fault::RunLength:
        return {width, height, 8};
    case Fault::ThirtyTwoBit:
        return {width, height, 32};
    case Fault::Narrow:
        return {width * 5 / 16, height, 24};
    case Fault::Tall:
        return {width, height * 2, 24};
    case Fault::TopDown:
        return {width, height, 24};
    default:
        return {0, 0, 0};
    }
}

// Breaks the medium's file in the data folder as the fault says.
void applyFault(const fs::path &data, const Medium &m, Fault fault) {
    const fs::path path = data / m.file;
    const std::string original = readFile(path);
    switch (fault) {
    case Fault::Missing:
        fs::remove(path);
        break;
    case Fault::Empty:
        writeFile(path, "");
        break;
    case Fault::CutInHalf:
        writeFile(path, original.substr(0, original.size() / 2));
        break;
    case Fault::RandomBytes:
        writeFile(path, randomBytes(4096));
        break;
    case Fault::WrongKind:
        writeFile(path, m.kind == Kind::Picture ? wavFile(22050, 1, 16, 2000)
                                                : bmpFile(64, 16, 24, 16, 16));
        break;
    case Fault::HugeSize:
        writeFile(path, m.kind == Kind::Picture
                            ? bmpFile(100000, 100000, 24, 16, 16, Storage::HeaderOnly)
                            : wavFile(22050, 2, 16, 2000, 0x7FFFFFF0));
        break;
    case Fault::SizeOverflow:
        writeFile(path, bmpFile(65536, 65536, 8, 16, 16, Storage::HeaderOnly));
        break;
    case Fault::ZeroWidth:
        writeFile(path, bmpFile(0, m.cellHeight, 24, m.cellWidth, m.cellHeight));
        break;
    case Fault::HugeRle8:
    case Fault::HugeRle4:
        writeFile(path, bmpFile(12000, 12000, fault == Fault::HugeRle8 ? 8 : 4, 16, 16,
                                Storage::RunLengthEndOnly));
        break;
    case Fault::HugeThinRows:
        writeFile(path, bmpFile(7, 150000000, 1, 16, 16, Storage::HeaderOnly));
        break;
    case Fault::OddSound:
        writeFile(path, wavFile(11025, 1, 8, 3000));
        break;
    default: {
        PictureSize size = fixtureSize(m, fault);
        Storage storage = fault == Fault::RunLength ? Storage::RunLength
                          : fault == Fault::TopDown ? Storage::TopDownRows
                                                    : Storage::Rows;
        writeFile(path,
                  bmpFile(size.width, size.height, size.bits, m.cellWidth, m.cellHeight, storage));
    }
    }
}

// ---- Checking what the game made of the files.

Uint16 surfacePixel(SDL_Surface *surface, int x, int y) {
    SDL_LockSurface(surface);
    Uint16 value =
        reinterpret_cast<Uint16 *>(static_cast<Uint8 *>(surface->pixels) + y * surface->pitch)[x];
    SDL_UnlockSurface(surface);
    return value;
}

// Every pixel of every frame is the file's pixel of its cell, or black beyond the file;
// size is the fixture's, or 0 x 0 for a file that gave nothing.
void expectFramesHold(const Medium &m, PictureSize size) {
    for (int i = 0; i < m.count; i++) {
        SDL_Surface *frame = m.frames[i];
        ASSERT_NE(frame, nullptr) << "frame " << i;
        ASSERT_EQ(frame->w, m.cellWidth);
        ASSERT_EQ(frame->h, m.cellHeight);
        int wrong = 0;
        for (int y = 0; y < frame->h; y++)
            for (int x = 0; x < frame->w; x++) {
                int fileX = i * m.cellWidth + x;
                Uint32 expected = 0;
                if (fileX < size.width && y < size.height) {
                    Rgb c = fixturePixel(fileX, y, m.cellWidth, m.cellHeight);
                    expected = SDL_MapRGB(frame->format, c.r, c.g, c.b);
                }
                if (surfacePixel(frame, x, y) != expected && wrong++ == 0)
                    ADD_FAILURE() << "frame " << i << " pixel (" << x << ", " << y << ") is "
                                  << surfacePixel(frame, x, y) << ", not " << expected;
            }
        EXPECT_EQ(wrong, 0) << "wrong pixels in frame " << i;
    }
}

bool isFixture(Fault fault) {
    return fixtureSize(media[0], fault).bits != 0;
}

void expectPicture(const Medium &m, Fault fault, Outcome outcome) {
    if (outcome == Outcome::Loaded) {
        // The real pictures are not known here: only that every frame was made.
        if (!isFixture(fault)) {
            for (int i = 0; i < m.count; i++) EXPECT_NE(m.frames[i], nullptr) << "frame " << i;
            return;
        }
        expectFramesHold(m, fixtureSize(m, fault));
    } else if (alwaysMade(m)) {
        expectFramesHold(m, {0, 0, 0}); // all black
    } else {
        for (int i = 0; i < m.count; i++) EXPECT_EQ(m.frames[i], nullptr) << "frame " << i;
    }
}

// What a case expects of one medium: the broken one as its rule says, the rest loaded.
Outcome outcomeOf(const Medium &m, const Case &c) {
    if (c.fault == Fault::NoFiles) return Outcome::LeftOut;
    if (c.fault == Fault::NoAudio && m.kind == Kind::Sound) return Outcome::LeftOut;
    if (c.medium == &m) return c.outcome;
    return Outcome::Loaded;
}

void expectMedia(const Case &c) {
    for (const Medium &m : media) {
        SCOPED_TRACE(m.file);
        Outcome outcome = outcomeOf(m, c);
        Fault fault = c.medium == &m ? c.fault : Fault::None;
        switch (m.kind) {
        case Kind::Picture:
            expectPicture(m, fault, outcome);
            break;
        case Kind::Sound:
            EXPECT_EQ(*m.chunk != nullptr, outcome == Outcome::Loaded);
            break;
        case Kind::Font:
            EXPECT_EQ(font != nullptr, outcome == Outcome::Loaded);
            break;
        }
    }
}

// ---- Playing.

struct PlayRecord {
    int framesOfPlay = 0;
    int gamesStarted = 0;
    int pausesResumed = 0;
    bool rockLanded = false;
};

// The pad during play, by frame: walking right, then left with jumps, then right with
// jumps and volume down, then left with volume up, 120 frames each.
std::vector<int> heldButtons(int frame) {
    switch (frame / 120 % 4) {
    case 0:
        return {ButtonRight};
    case 1:
        return {ButtonLeft, 12};
    case 2:
        return {ButtonRight, 13, ButtonVolumeDown};
    default:
        return {ButtonLeft, ButtonVolumeUp};
    }
}

// Pushes the events that take the pad from what is held to what should be.
void holdOnly(std::vector<int> &held, const std::vector<int> &wanted) {
    for (int b : held)
        if (std::find(wanted.begin(), wanted.end(), b) == wanted.end()) pushButton(b, false);
    for (int b : wanted)
        if (std::find(held.begin(), held.end(), b) == held.end()) pushButton(b, true);
    held = wanted;
}

void frame() {
    runFrame();
    showFrame();
}

// From the title through the menu's PLAY into 1,000 frames of play; a game that ends
// with its last life is started again from the menu, and at frame 500 START pauses the
// game for ten frames.
PlayRecord play1000Frames() {
    PlayRecord record;
    std::vector<int> held;
    pushButton(12, true);
    frame(); // title to menu
    pushButton(12, false);
    while (record.framesOfPlay < 1000) {
        if (screenState == Menu) {
            holdOnly(held, {});
            pushButton(12, true);
            pushButton(12, false);
            frame(); // PLAY
            record.gamesStarted += screenState == Play;
            if (screenState != Play) break;
            continue;
        }
        if (record.framesOfPlay == 500) {
            holdOnly(held, {ButtonStart});
            frame();
            bool paused = screenState == Pause;
            holdOnly(held, {});
            for (int i = 0; i < 10; i++) frame();
            holdOnly(held, {ButtonStart});
            frame(); // back to play
            holdOnly(held, {});
            record.pausesResumed += paused && screenState == Play;
        }
        holdOnly(held, heldButtons(record.framesOfPlay));
        frame();
        record.framesOfPlay++;
        record.rockLanded = record.rockLanded || !landedRocks.empty() || !explosions.empty();
    }
    return record;
}

bool screenOnlyBlack() {
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++)
            if (pixelAt(x, y) != Rgb{0, 0, 0}) return false;
    return true;
}

// The most memory the process has held so far.
long peakMegabytes() {
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

const fs::path gameData = GAME_DATA_DIR;

class BadMedia : public testing::TestWithParam<Case> {
  protected:
    fs::path folder, home;
    std::optional<ScopedSetting> noAudio; // for the case without an audio device

    void SetUp() override {
        for (const Medium &m : media)
            ASSERT_TRUE(fs::exists(gameData / m.file)) << "the built game folder lacks " << m.file;
        home = fs::current_path();
        char name[] = "/tmp/skyscree-badmedia-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        fs::copy(gameData, folder / "data", fs::copy_options::recursive);
        const Case &c = GetParam();
        if (c.fault == Fault::NoFiles) {
            fs::remove_all(folder / "data");
            fs::create_directory(folder / "data");
        }
        if (c.fault == Fault::NoAudio) noAudio.emplace("SDL_AUDIODRIVER", "no-such-device");
        if (c.medium) applyFault(folder / "data", *c.medium, c.fault);
        fs::current_path(folder);
    }

    void TearDown() override {
        fs::current_path(home);
        fs::remove_all(folder);
    }
};

} // namespace

TEST_P(BadMedia, PlaysAThousandFramesLeavingOutWhatFailed) {
    ASSERT_TRUE(startUp());
    // A header declaring gigabytes of pixels in a file of a few hundred bytes must be
    // refused, not allocated: the game itself needs some tens of megabytes.
    EXPECT_LT(peakMegabytes(), 1024);
    seedRandom(5); // the same rocks on every run
    PlayRecord record = play1000Frames();
    EXPECT_EQ(record.framesOfPlay, 1000);
    EXPECT_GE(record.gamesStarted, 1);
    EXPECT_EQ(record.pausesResumed, 1);
    EXPECT_TRUE(record.rockLanded);
    expectMedia(GetParam());
    if (GetParam().fault == Fault::NoFiles) {
        EXPECT_TRUE(screenOnlyBlack()) << "with no media at all, play draws nothing but black";
    }
    shutDown();
}

INSTANTIATE_TEST_SUITE_P(Faults, BadMedia, testing::ValuesIn(allCases()), caseName);
