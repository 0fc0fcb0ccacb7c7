// The sound effects and the volume buttons. Each test works in a folder of its own
// sound files, so that one can be left out.
#include "media/sounds.h"
#include "play/sound.h"
#include "shell/shell.h"
#include "support.h"

#include <SDL_mixer.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Writes a quarter-second 440 Hz tone as 22050 Hz, 16-bit mono WAV.
void writeWav(const fs::path &path) {
    const int rate = 22050, count = rate / 4;
    std::vector<int16_t> samples(count);
    for (int i = 0; i < count; i++)
        samples[i] = int16_t(8000 * std::sin(2 * M_PI * 440 * i / rate));
    auto u32 = [](uint32_t v) {
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    uint32_t bytes = count * 2;
    std::ofstream out(path, std::ios::binary);
    out << "RIFF" << u32(36 + bytes) << "WAVEfmt " << u32(16) << u16(1) << u16(1) << u32(rate)
        << u32(rate * 2) << u16(2) << u16(16) << "data" << u32(bytes);
    out.write(reinterpret_cast<const char *>(samples.data()), bytes);
}

const char *const soundFiles[] = {"hit", "explosion", "tic", "tac", "shout", "jump"};

// The six effects, in the order of their files.
Mix_Chunk *chunk(int i) {
    Mix_Chunk *all[] = {hitSound, explosionSound, ticSound, tacSound, shoutSound, jumpSound};
    return all[i];
}

class Sounds : public testing::Test {
  protected:
    fs::path folder, home;

    void SetUp() override {
        home = fs::current_path();
        char name[] = "/tmp/skyscree-sounds-XXXXXX";
        folder = mkdtemp(name);
        fs::create_directories(folder / "data");
        for (const char *name : soundFiles)
            writeWav(folder / "data" / (std::string(name) + ".wav"));
        fs::current_path(folder);
    }
    void TearDown() override {
        shutDown();
        fs::current_path(home);
        fs::remove_all(folder);
    }
};

bool playing(Mix_Chunk *chunk) {
    for (int channel = 0; channel < 8; channel++)
        if (Mix_Playing(channel) && Mix_GetChunk(channel) == chunk) return true;
    return false;
}

} // namespace

TEST(Volume, StepsByFiveWithinItsBounds) {
    // Held volume-down from the start value, then held volume-up from the bottom.
    int32_t v = 120;
    std::vector<int32_t> down;
    for (int frame = 0; frame < 25; frame++) down.push_back(v = loweredVolume(v));
    EXPECT_EQ(down[0], 115);
    EXPECT_EQ(down[22], 5); // the 23rd frame reaches the bottom
    EXPECT_EQ(down[24], 5);
    std::vector<int32_t> up;
    for (int frame = 0; frame < 25; frame++) up.push_back(v = raisedVolume(v));
    EXPECT_EQ(up[0], 10);
    EXPECT_EQ(up[21], 115); // the 22nd frame reaches the top
    EXPECT_EQ(up[24], 115);

    struct Case {
        int32_t from, up, down, both;
    };
    const Case cases[] = {
        {120, 120, 115, 115}, // volume-up does nothing from the start value
        {115, 115, 110, 110}, {110, 115, 105, 110}, {10, 15, 5, 10}, {5, 10, 5, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(raisedVolume(c.from), c.up);
        EXPECT_EQ(loweredVolume(c.from), c.down);
        EXPECT_EQ(loweredVolume(raisedVolume(c.from)), c.both); // both buttons: up first
    }
}

TEST_F(Sounds, VolumeIsAppliedToTheChannelsOnlyOnceItChanges) {
    ASSERT_TRUE(startUp());
    raiseVolume();
    EXPECT_EQ(volume, 120);
    EXPECT_EQ(Mix_Volume(0, -1), MIX_MAX_VOLUME); // the start value is never sent
    lowerVolume();
    EXPECT_EQ(volume, 115);
    for (int channel = 0; channel < 8; channel++) EXPECT_EQ(Mix_Volume(channel, -1), 115);
}

TEST_F(Sounds, AMissingFileSilencesOnlyItsOwnEffect) {
    fs::remove("data/tic.wav");
    ASSERT_TRUE(startUp());
    EXPECT_EQ(ticSound, nullptr);
    for (int i = 0; i < 6; i++)
        if (i != 2) {
            EXPECT_NE(chunk(i), nullptr) << soundFiles[i];
        }
    playSound(ticSound);
    EXPECT_EQ(Mix_Playing(-1), 0);
    playSound(tacSound);
    playSound(tacSound); // the same effect twice overlaps on two channels
    EXPECT_TRUE(playing(tacSound));
    EXPECT_EQ(Mix_Playing(-1), 2);
}

TEST_F(Sounds, WithoutAnAudioDeviceTheGameRunsSilently) {
    ScopedSetting noAudio("SDL_AUDIODRIVER", "no-such-device");
    ASSERT_TRUE(startUp());
    for (int i = 0; i < 6; i++) EXPECT_EQ(chunk(i), nullptr) << soundFiles[i];
    playSound(hitSound);
    lowerVolume();
    EXPECT_EQ(volume, 115); // the buttons still step it
    for (int i = 0; i < 3; i++) runFrame();
}
