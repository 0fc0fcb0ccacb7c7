// mediacheck: checks that the media in a folder (normally data/) is what the game loads:
// the right files, sizes and formats, transparent where sprites need it, and sounds that are
// short, unclipped and start and end silently.
//
//   mediacheck <data-dir>      prints each problem, exits 1 if there are any

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Compares a folder's pictures and sounds with two fixed tables and collects what does not match.
// main runs check_picture over kPictures and check_sound over kSounds; both load a file whole with
// read_all and decode its header with u16 and u32. Findings go through problem into the shared
// list problems, which main prints at the end and turns into the exit code. In both checks the
// header tests come first and return on failure, because the pixel and sample reads index the
// bytes on the strength of them.
struct Picture {
    const char *name;
    int width, height;
    int cell; // width of one frame (the whole width for a single picture)
};

// The pictures and frame layouts the game relies on.
const Picture kPictures[] = {
    {"back.bmp", 320, 240, 320},   {"exit.bmp", 16, 16, 16},      {"hero.bmp", 288, 16, 16},
    {"rock-big.bmp", 256, 16, 32}, {"rock-med.bmp", 128, 16, 16}, {"rock-lit.bmp", 64, 16, 8},
};

struct Sound {
    const char *name;
    double min_seconds, max_seconds;
};

const Sound kSounds[] = {
    {"hit.wav", 0.15, 0.25}, {"explosion.wav", 0.3, 0.49}, {"tic.wav", 0.03, 0.06},
    {"tac.wav", 0.03, 0.06}, {"shout.wav", 0.2, 0.45},     {"jump.wav", 0.12, 0.22},
};

std::vector<std::string> problems;

void problem(const std::string &file, const std::string &text) {
    problems.push_back(file + ": " + text);
}

// A file that cannot be opened gives an empty string, so the callers' minimum size tests report it
// as missing.
std::string read_all(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian, as BMP and WAV store numbers. The cast to an unsigned byte stops a char of 0x80
// or more from sign-extending into the high bits. The caller must make sure that at + 1 is inside
// the string.
std::uint32_t u16(const std::string &b, std::size_t at) {
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8;
}

std::uint32_t u32(const std::string &b, std::size_t at) {
    return u16(b, at) | u16(b, at + 2) << 16;
}

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb &) const = default;
};

// Only an exact match counts as transparent; a pixel of 254, 0, 255 counts as drawn.
constexpr Rgb kClear{255, 0, 255};

void check_picture(const std::string &dir, const Picture &p) {
    const std::string b = read_all(dir + "/" + p.name);
    if (b.size() < 54 || b.compare(0, 2, "BM") != 0) {
        problem(p.name, "missing or not a BMP");
        return;
    }
    const int w = static_cast<int>(u32(b, 18)), h = static_cast<int>(u32(b, 22));
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
    const std::uint32_t row = (p.width * 3 + 3) / 4 * 4;
    // A top-down BMP stores a negative height, so it is reported here as a wrong size.
    if (w != p.width || h != p.height) {
        problem(p.name, "is " + std::to_string(w) + "x" + std::to_string(h) + ", should be " +
                            std::to_string(p.width) + "x" + std::to_string(p.height));
        return;
    }
    // The exact length keeps each pixel read below in range: hero.bmp has rows of 864 bytes, so it
    // must be 54 + 864 * 16 = 13878 bytes.
    if (u16(b, 28) != 24 || u32(b, 30) != 0 || u32(b, 14) != 40 || u32(b, 10) != 54 ||
        b.size() != 54 + row * h || u32(b, 2) != b.size()) {
        problem(p.name, "is not a plain uncompressed 24-bit bottom-up BMP");
        return;
    }
    // Takes y from the top, though the file stores the bottom row first: in hero.bmp, pixel (0, 0)
    // is at 54 + 15 * 864 = 13014. The bytes of a pixel are in the order blue, green, red.
    auto pixel = [&](int x, int y) {
        std::size_t at = 54 + (h - 1 - y) * row + x * 3;
        return Rgb{static_cast<std::uint8_t>(b[at + 2]), static_cast<std::uint8_t>(b[at + 1]),
                   static_cast<std::uint8_t>(b[at])};
    };

    const std::string name = p.name;
    // The background has no frames, so it skips the sprite checks.
    if (name == "back.bmp") {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (pixel(x, y) == kClear) {
                    problem(p.name, "has the transparent colour in it");
                    return;
                }
        return;
    }

    // Frames that the game shows: all the hero's, and for rocks the whole one and its 5 breaks.
    const int frames = name == "hero.bmp" ? 18 : name == "exit.bmp" ? 1 : 6;
    for (int f = 0; f < frames; ++f) {
        int solid = 0, clear = 0, top = 0, bottom = 0;
        for (int y = 0; y < h; ++y)
            for (int x = f * p.cell; x < (f + 1) * p.cell; ++x) {
                bool opaque = !(pixel(x, y) == kClear);
                (opaque ? solid : clear)++;
                top += opaque && y == 0;
                bottom += opaque && y == h - 1;
            }
        const std::string where = "frame " + std::to_string(f);
        if (solid == 0 || clear == 0)
            problem(p.name, where + " should have both drawn and transparent pixels");
        if (name == "hero.bmp" && bottom == 0)
            problem(p.name, where + ": feet do not reach the bottom row");
        if (name.starts_with("rock-") && f == 0 && (top == 0 || bottom == 0))
            problem(p.name, "the whole rock should fill its cell from top row to bottom row");
    }
    // Frames 9 to 17 must be frames 0 to 8 flipped left to right: column 0 of frame 0 is compared
    // with column 9 * 16 + 15 = 159.
    if (name == "hero.bmp")
        for (int f = 0; f < 9; ++f)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < 16; ++x)
                    if (!(pixel(f * 16 + x, y) == pixel((f + 9) * 16 + 15 - x, y))) {
                        problem(p.name, "frame " + std::to_string(f + 9) +
                                            " is not the mirror of frame " + std::to_string(f));
                        // Ends both the x and y loops, so each frame pair is reported at most
                        // once.
                        x = y = 16;
                    }
}

void check_sound(const std::string &dir, const Sound &s) {
    const std::string b = read_all(dir + "/" + s.name);
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0 ||
        b.compare(36, 4, "data") != 0) {
        problem(s.name, "missing or not a plain 44-byte-header WAV");
        return;
    }
    const std::uint32_t channels = u16(b, 22), data = u32(b, 40);
    // Bytes per sample frame and bytes per second must agree with the channel count: 4 and 88200
    // for stereo.
    if (u32(b, 16) != 16 || u16(b, 20) != 1 || u32(b, 24) != 22050 || u16(b, 34) != 16 ||
        (channels != 1 && channels != 2) || u16(b, 32) != 2 * channels ||
        u32(b, 28) != 22050 * 2 * channels) {
        problem(s.name, "should be 22050 Hz 16-bit PCM, mono or stereo");
        return;
    }
    // The RIFF size leaves out its own first 8 bytes: 1000 bytes of data make a file of 1044 and a
    // RIFF size of 1036. Extra chunks after the data fail here too.
    if (data == 0 || b.size() != 44 + data || u32(b, 4) != 36 + data) {
        problem(s.name, "data size does not match the file");
        return;
    }
    const std::size_t count = data / 2;
    // count covers all channels, so 22050 bytes of data last 0.5 s in mono and 0.25 s in stereo. A
    // wrong length does not return, so the level checks still run.
    const double seconds = static_cast<double>(count / channels) / 22050;
    if (seconds < s.min_seconds || seconds > s.max_seconds)
        problem(s.name, "lasts " + std::to_string(seconds) + " s, should be " +
                            std::to_string(s.min_seconds) + " to " + std::to_string(s.max_seconds));

    auto sample = [&](std::size_t i) { return static_cast<std::int16_t>(u16(b, 44 + 2 * i)); };
    int peak = 0;
    for (std::size_t i = 0; i < count; ++i)
        peak = std::max(peak, std::abs(static_cast<int>(sample(i))));
    // The floor of 1 keeps a silent file from taking the logarithm of 0; it comes out near -90
    // dBFS and is reported as too quiet. The accepted range is a peak of about 13046 to 26028.
    const double peak_db = 20 * std::log10(std::max(peak, 1) / 32768.0);
    if (peak_db > -2 || peak_db < -8)
        problem(s.name, "peaks at " + std::to_string(peak_db) + " dBFS, should be -8 to -2");
    // A sound that starts or stops away from 0 clicks.
    for (std::size_t i : {std::size_t{0}, count - 1})
        if (std::abs(sample(i)) > 64)
            problem(s.name, "sample " + std::to_string(i) + " is " + std::to_string(sample(i)) +
                                ", should be near 0");
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::cerr << "usage: mediacheck <data-dir>\n";
        return 2;
    }
    for (const Picture &p : kPictures) check_picture(argv[1], p);
    for (const Sound &s : kSounds) check_sound(argv[1], s);
    for (const std::string &text : problems) std::cout << text << "\n";
    const std::size_t total = std::size(kPictures) + std::size(kSounds);
    std::cout << "mediacheck: " << total << " files, " << problems.size() << " problems\n";
    // Exit code 1 means problems in the media, while 2 above means a wrong command line.
    return problems.empty() ? 0 : 1;
}
