// makemedia: builds the game's pictures and sounds from the text sources in tools/media/.
//
//   makemedia <sources-dir> <out-dir>
//
//   NAME.pic    pixel art: a palette and text grids of one or more frames  -> NAME.bmp
//   NAME.scene  a background painted from a short list of layers          -> NAME.bmp
//   NAME.snd    a sound mixed from synthesised layers                     -> NAME.wav
//   NAME.icon   the desktop icon from frames of the pictures              -> NAME-SIZE.png
//               (or a picture for a game list, over a background          -> NAME.png)
//
// The output must be byte-for-byte the same on every run and machine (the committed data/ is
// checked against it), so noise comes from our own seeded generator, numbers are parsed without
// locale, and no clock is read.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------------
// Source text

struct Line {
    int number = 0;
    std::vector<std::string> words; // split at blanks, everything from '#' on dropped
};

struct Source {
    std::string path;
    std::vector<Line> lines; // only lines that have words
};

[[noreturn]] void fail(const Source &src, const Line &line, const std::string &message) {
    throw std::runtime_error(src.path + ":" + std::to_string(line.number) + ": " + message);
}

Source read_source(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path.string() + ": cannot open");
    Source src{path.string(), {}};
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        text = text.substr(0, text.find('#'));
        std::istringstream words(text);
        Line line{number, {}};
        for (std::string word; words >> word;) line.words.push_back(word);
        if (!line.words.empty()) src.lines.push_back(line);
    }
    return src;
}

double to_number(const Source &src, const Line &line, const std::string &word) {
    double value = 0;
    const char *end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, value);
    if (ec != std::errc() || ptr != end) fail(src, line, "'" + word + "' is not a number");
    return value;
}

int to_int(const Source &src, const Line &line, const std::string &word) {
    double value = to_number(src, line, word);
    if (value != std::floor(value) || std::abs(value) > 1e6)
        fail(src, line, "'" + word + "' is not a whole number");
    return static_cast<int>(value);
}

// Numbers after a keyword, e.g. "size 16 16": exactly `count` of them.
std::vector<double> numbers_after(const Source &src, const Line &line, std::size_t count) {
    if (line.words.size() != count + 1)
        fail(src, line, "'" + line.words[0] + "' takes " + std::to_string(count) + " numbers");
    std::vector<double> values;
    for (std::size_t i = 1; i < line.words.size(); ++i)
        values.push_back(to_number(src, line, line.words[i]));
    return values;
}

// "key value value key value ..." after the first `skip` words, added to `options`. `arity`
// lists the allowed keys and how many numbers each takes, so a typo or a key given twice is an
// error instead of a silent default.
using Options = std::map<std::string, std::vector<double>>;

void read_options(Options &options, const Source &src, const Line &line, std::size_t skip,
                  const std::map<std::string, std::size_t> &arity) {
    for (std::size_t i = skip; i < line.words.size();) {
        const std::string &key = line.words[i];
        auto known = arity.find(key);
        if (known == arity.end()) fail(src, line, "unknown option '" + key + "'");
        if (options.count(key)) fail(src, line, "'" + key + "' is given twice");
        if (i + known->second >= line.words.size())
            fail(src, line, "'" + key + "' takes " + std::to_string(known->second) + " numbers");
        std::vector<double> values;
        for (std::size_t k = 1; k <= known->second; ++k)
            values.push_back(to_number(src, line, line.words[i + k]));
        options[key] = values;
        i += known->second + 1;
    }
}

Options read_options(const Source &src, const Line &line,
                     const std::map<std::string, std::size_t> &arity) {
    Options options;
    read_options(options, src, line, 1, arity);
    return options;
}

double option(const Options &options, const std::string &key, double fallback, std::size_t i = 0) {
    auto found = options.find(key);
    return found == options.end() ? fallback : found->second.at(i);
}

// ---------------------------------------------------------------------------------------------
// Numbers and noise

// xorshift32: tiny, and the same everywhere (the <random> distributions are not).
struct Rng {
    std::uint32_t state = 1;
};

std::uint32_t next(Rng &rng) {
    std::uint32_t x = rng.state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    rng.state = x;
    return x;
}

Rng seeded(double seed) {
    Rng rng{static_cast<std::uint32_t>(std::abs(seed)) * 2654435761u + 12345u};
    if (rng.state == 0) rng.state = 1;
    for (int i = 0; i < 8; ++i) next(rng);
    return rng;
}

double between(Rng &rng, double lo, double hi) {
    return lo + (hi - lo) * (next(rng) / 4294967296.0);
}

double mix(double a, double b, double t) {
    return a + (b - a) * t;
}

// ---------------------------------------------------------------------------------------------
// Pictures

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb &) const = default;
};

constexpr Rgb kClear{255, 0, 255}; // colour key: drawn as transparent by the game

struct Image {
    int w = 0, h = 0;
    std::vector<Rgb> px;
};

Image blank_image(int w, int h, Rgb fill) {
    return Image{w, h, std::vector<Rgb>(w * h, fill)};
}

Rgb get(const Image &img, int x, int y) {
    return img.px[y * img.w + x];
}

void put(Image &img, int x, int y, Rgb c) {
    if (x >= 0 && y >= 0 && x < img.w && y < img.h) img.px[y * img.w + x] = c;
}

std::uint8_t channel(double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
}

Rgb blend(Rgb a, Rgb b, double t) {
    return {channel(mix(a.r, b.r, t)), channel(mix(a.g, b.g, t)), channel(mix(a.b, b.b, t))};
}

Rgb rgb_at(const Source &src, const Line &line, std::size_t first) {
    if (line.words.size() < first + 3) fail(src, line, "expected a colour R G B");
    int v[3];
    for (int i = 0; i < 3; ++i) {
        v[i] = to_int(src, line, line.words[first + i]);
        if (v[i] < 0 || v[i] > 255) fail(src, line, "colour values go from 0 to 255");
    }
    return {static_cast<std::uint8_t>(v[0]), static_cast<std::uint8_t>(v[1]),
            static_cast<std::uint8_t>(v[2])};
}

Rgb option_rgb(const Options &options, const std::string &key, Rgb fallback) {
    auto found = options.find(key);
    if (found == options.end()) return fallback;
    auto c = [&](int i) { return channel(found->second[i]); };
    return {c(0), c(1), c(2)};
}

Image mirrored(const Image &img) {
    Image out = img;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) put(out, img.w - 1 - x, y, get(img, x, y));
    return out;
}

// A whole rock breaking up. Its pixels are cut into pieces (around the points of a jittered
// grid), each piece outlined. The first frame shows the cracks and a flash while the rock is
// still in place; each later frame moves the pieces outward and down, shrinks them, tints them
// towards dust and drops some, while a few specks fly further out.
//
// Options (all optional):
//   frames N        frames to add                 pieces C R     grid of pieces
//   seed S          for the random parts          spread X Y     speed of the outermost pieces
//   lift L          upward speed of all pieces    gravity G      downward pull
//   jitter J        random extra speed            start T        time of the first frame
//   shrink K        size of pieces in the last frame, 0..1
//   vanish V        share of pieces gone by the last frame, 0..1
//   fade F          how far pieces turn to the dust colour by the last frame, 0..1
//   specks N        flying specks of grit
//   edge, flash, dust R G B      colours of the outlines, the flash and the dust
//   flash-mix M     how far the first frame turns to the flash colour, 0..1
const std::map<std::string, std::size_t> kCrumbleOptions = {
    {"frames", 1}, {"pieces", 2}, {"seed", 1},   {"spread", 2},   {"lift", 1}, {"gravity", 1},
    {"jitter", 1}, {"start", 1},  {"shrink", 1}, {"vanish", 1},   {"fade", 1}, {"specks", 1},
    {"edge", 3},   {"flash", 3},  {"dust", 3},   {"flash-mix", 1}};

struct Mover {
    double x = 0, y = 0;   // where it starts (a piece: its centre)
    double vx = 0, vy = 0; // pixels per frame
};

std::vector<Image> crumble(const Image &whole, const Options &o) {
    const int frames = static_cast<int>(option(o, "frames", 5));
    const int cols = static_cast<int>(option(o, "pieces", 3, 0));
    const int rows = static_cast<int>(option(o, "pieces", 2, 1));
    const double jitter = option(o, "jitter", 0.5), gravity = option(o, "gravity", 1);
    const Rgb edge = option_rgb(o, "edge", Rgb{30, 26, 28});
    const Rgb flash = option_rgb(o, "flash", Rgb{255, 240, 200});
    const Rgb dust = option_rgb(o, "dust", Rgb{90, 80, 72});
    Rng rng = seeded(option(o, "seed", 1));

    std::vector<std::pair<double, double>> seeds;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            seeds.push_back({(c + between(rng, 0.2, 0.8)) * whole.w / cols,
                             (r + between(rng, 0.2, 0.8)) * whole.h / rows});

    // Each drawn pixel belongs to the nearest seed.
    const int n = static_cast<int>(seeds.size());
    std::vector<std::vector<std::pair<int, int>>> pixels(n);
    std::vector<int> owner(whole.w * whole.h, -1);
    std::vector<std::pair<int, int>> solid;
    for (int y = 0; y < whole.h; ++y)
        for (int x = 0; x < whole.w; ++x) {
            if (get(whole, x, y) == kClear) continue;
            int best = 0;
            double best_d = 1e30;
            for (int i = 0; i < n; ++i) {
                double dx = x + 0.5 - seeds[i].first, dy = y + 0.5 - seeds[i].second;
                if (dx * dx + dy * dy < best_d) {
                    best_d = dx * dx + dy * dy;
                    best = i;
                }
            }
            owner[y * whole.w + x] = best;
            pixels[best].push_back({x, y});
            solid.push_back({x, y});
        }

    // Speed away from the middle, strongest at the rim, plus lift and a random nudge.
    const double mid_x = whole.w / 2.0, mid_y = whole.h / 2.0;
    auto launch = [&](double x, double y, double boost) {
        return Mover{x, y,
                     (x - mid_x) / mid_x * option(o, "spread", 3, 0) * boost +
                         between(rng, -jitter, jitter),
                     (y - mid_y) / mid_y * option(o, "spread", 2, 1) * boost -
                         option(o, "lift", 1) * boost + between(rng, -jitter, jitter)};
    };
    std::vector<Mover> pieces(n);
    std::vector<double> order(n); // pieces with the lowest value vanish first
    for (int i = 0; i < n; ++i) {
        double cx = 0, cy = 0;
        for (auto [x, y] : pixels[i]) {
            cx += x + 0.5;
            cy += y + 0.5;
        }
        const double count = std::max<double>(pixels[i].size(), 1);
        pieces[i] = launch(cx / count, cy / count, 1);
        order[i] = between(rng, 0, 1);
    }
    std::vector<double> sorted = order;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    std::vector<Mover> specks;
    for (int i = static_cast<int>(option(o, "specks", 0)); i > 0 && !solid.empty(); --i) {
        auto [x, y] = solid[next(rng) % solid.size()];
        specks.push_back(launch(x + 0.5, y + 0.5, between(rng, 1.2, 1.8)));
    }

    std::vector<Image> out;
    for (int f = 1; f <= frames; ++f) {
        const double k = frames > 1 ? (f - 1.0) / (frames - 1) : 1.0; // 0 first .. 1 last
        const double t = f - 1 + option(o, "start", 0.3);
        const double fall = gravity * t * t / 2;
        const double scale = mix(1.0, option(o, "shrink", 0.4), k);
        const double fade = option(o, "fade", 0.5) * k;
        const double kept = 1 - option(o, "vanish", 0.5) * k; // share of pieces still there
        const double cut =
            sorted[std::clamp(static_cast<int>(std::lround(kept * n)) - 1, 0, n - 1)];

        Image img = blank_image(whole.w, whole.h, kClear);
        for (int i = 0; i < n; ++i) {
            if (order[i] < cut && f > 1) continue;
            const Mover &p = pieces[i];
            const double px = p.x + p.vx * t, py = p.y + p.vy * t + fall;
            for (auto [x, y] : pixels[i]) {
                // Loose pieces get an outline all round; in the first frame they still fit
                // together, so only one side of each crack is drawn, as a thin line.
                bool border = false;
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    int nx = x + dx, ny = y + dy;
                    bool out = nx < 0 || ny < 0 || nx >= whole.w || ny >= whole.h ||
                               owner[ny * whole.w + nx] < 0;
                    border =
                        border || out || (owner[ny * whole.w + nx] != i && (f > 1 || dx + dy > 0));
                }
                Rgb c = border ? edge : get(whole, x, y);
                if (f == 1)
                    c = blend(c, flash, option(o, "flash-mix", 0.5) * (border ? 0.4 : 1.0));
                else if (!border)
                    c = blend(c, dust, fade);
                put(img, static_cast<int>(std::floor(px + (x + 0.5 - p.x) * scale)),
                    static_cast<int>(std::floor(py + (y + 0.5 - p.y) * scale)), c);
            }
        }
        // Specks fly from the second frame on and thin out with the pieces.
        for (std::size_t i = 0; f > 1 && i < specks.size() * kept; ++i) {
            const Mover &s = specks[i];
            put(img, static_cast<int>(std::floor(s.x + s.vx * t)),
                static_cast<int>(std::floor(s.y + s.vy * t + fall)),
                blend(flash, dust, 0.3 + 0.7 * k));
        }
        out.push_back(img);
    }
    return out;
}

// NAME.pic:
//   size W H              size of one frame
//   color C R G B         palette entry for character C ('.' is usually 255 0 255, clear)
//   frame                 followed by H rows of W palette characters
//   mirror                adds a left-right mirror of every frame so far, in order
//   crumble OPTIONS       adds frames of frame 0 breaking apart; the options (listed above
//                         crumble()) may follow on the next lines, each line starting with one
//   blank N               adds N fully clear frames
// The frames are laid side by side into one strip.
Image build_picture(const Source &src) {
    int w = 0, h = 0;
    std::map<char, Rgb> palette;
    std::vector<Image> frames;
    for (std::size_t i = 0; i < src.lines.size(); ++i) {
        const Line &line = src.lines[i];
        const std::string &key = line.words[0];
        if (key == "size") {
            auto v = numbers_after(src, line, 2);
            w = static_cast<int>(v[0]);
            h = static_cast<int>(v[1]);
            if (w < 1 || h < 1) fail(src, line, "bad size");
        } else if (key == "color") {
            if (line.words.size() < 5 || line.words[1].size() != 1)
                fail(src, line, "expected: color CHAR R G B [name]");
            palette[line.words[1][0]] = rgb_at(src, line, 2);
        } else if (key == "frame") {
            if (w == 0) fail(src, line, "'size' must come before the first frame");
            Image img = blank_image(w, h, kClear);
            for (int y = 0; y < h; ++y) {
                if (++i >= src.lines.size()) fail(src, line, "frame ends early");
                const Line &row = src.lines[i];
                const std::string &text = row.words[0];
                if (row.words.size() != 1 || static_cast<int>(text.size()) != w)
                    fail(src, row,
                         "row is " + std::to_string(text.size()) + " wide, not " +
                             std::to_string(w));
                for (int x = 0; x < w; ++x) {
                    auto c = palette.find(text[x]);
                    if (c == palette.end())
                        fail(src, row, std::string("no colour for '") + text[x] + "'");
                    put(img, x, y, c->second);
                }
            }
            frames.push_back(img);
        } else if (key == "mirror") {
            std::size_t n = frames.size();
            for (std::size_t k = 0; k < n; ++k) frames.push_back(mirrored(frames[k]));
        } else if (key == "crumble") {
            if (frames.empty()) fail(src, line, "'crumble' needs a frame to break");
            // Its options may go on, one or more per line, on the lines that follow.
            Options options = read_options(src, line, kCrumbleOptions);
            while (i + 1 < src.lines.size() && kCrumbleOptions.count(src.lines[i + 1].words[0]))
                read_options(options, src, src.lines[++i], 0, kCrumbleOptions);
            if (option(options, "frames", 5) < 1 || option(options, "pieces", 1, 0) < 1 ||
                option(options, "pieces", 1, 1) < 1)
                fail(src, line, "'crumble' needs at least 1 frame and 1 piece");
            for (Image &img : crumble(frames[0], options)) frames.push_back(img);
        } else if (key == "blank") {
            int n = static_cast<int>(numbers_after(src, line, 1)[0]);
            for (int k = 0; k < n; ++k) frames.push_back(blank_image(w, h, kClear));
        } else {
            fail(src, line, "unknown keyword '" + key + "'");
        }
    }
    if (frames.empty()) throw std::runtime_error(src.path + ": no frames");
    Image strip = blank_image(w * static_cast<int>(frames.size()), h, kClear);
    for (std::size_t k = 0; k < frames.size(); ++k)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                put(strip, static_cast<int>(k) * w + x, y, get(frames[k], x, y));
    return strip;
}

// ---------------------------------------------------------------------------------------------
// Background scene

// Heights of a ridge line, one per column, from base (lowest) up to base - height (highest),
// by midpoint displacement. Lower roughness gives rounder hills.
std::vector<double> ridge_line(int width, Rng &rng, double base, double height, double roughness,
                               double span) {
    int n = 1;
    while (n < span) n *= 2;
    std::vector<double> line(n + 1);
    line[0] = between(rng, -1, 1);
    line[n] = between(rng, -1, 1);
    double amp = 1;
    for (int step = n; step > 1; step /= 2) {
        for (int i = step / 2; i < n; i += step)
            line[i] = (line[i - step / 2] + line[i + step / 2]) / 2 + between(rng, -amp, amp);
        amp *= roughness;
    }
    // Sample the first `span` points across the width, then scale to base..base-height.
    std::vector<double> out(width);
    for (int x = 0; x < width; ++x) {
        double pos = x * (span / width);
        int i = static_cast<int>(pos);
        out[x] = mix(line[i], line[std::min(i + 1, n)], pos - i);
    }
    auto [lo, hi] = std::minmax_element(out.begin(), out.end());
    double min = *lo, range = std::max(*hi - *lo, 1e-9);
    for (double &v : out) v = base - height * (v - min) / range;
    return out;
}

const std::map<std::string, std::size_t> kRidgeOptions = {{"seed", 1},   {"base", 1}, {"height", 1},
                                                          {"rough", 1},  {"span", 1}, {"top", 3},
                                                          {"bottom", 3}, {"rim", 3}};
const std::map<std::string, std::size_t> kStarsOptions = {
    {"seed", 1}, {"count", 1}, {"from", 1}, {"to", 1}, {"color", 3}};
const std::map<std::string, std::size_t> kMoonOptions = {
    {"x", 1}, {"y", 1}, {"radius", 1}, {"color", 3}, {"glow", 2}};
const std::map<std::string, std::size_t> kCloudOptions = {
    {"seed", 1}, {"x", 1}, {"y", 1}, {"width", 1}, {"height", 1}, {"color", 3}, {"alpha", 1}};

// NAME.scene: the layers are painted in the order given, over the sky.
//   size W H
//   sky Y R G B           a colour stop of the sky; rows between stops are blended
//   stars OPTIONS         faint single-pixel stars between rows from..to
//   moon OPTIONS          a soft disc with an optional glow (glow radius strength)
//   cloud OPTIONS         a thin, soft, ragged streak of colour
//   ridge OPTIONS         a mountain/hill silhouette filled down to the bottom, shaded from
//                         top colour to bottom colour, with a 1-pixel rim of light on its crest
Image build_scene(const Source &src) {
    int w = 0, h = 0;
    std::vector<std::pair<double, Rgb>> stops;
    for (const Line &line : src.lines) {
        if (line.words[0] == "size") {
            auto v = numbers_after(src, line, 2);
            w = static_cast<int>(v[0]);
            h = static_cast<int>(v[1]);
        } else if (line.words[0] == "sky") {
            if (line.words.size() != 5) fail(src, line, "expected: sky Y R G B");
            stops.push_back({to_number(src, line, line.words[1]), rgb_at(src, line, 2)});
        }
    }
    if (w < 1 || h < 1 || stops.empty())
        throw std::runtime_error(src.path + ": needs 'size' and at least one 'sky' stop");
    std::sort(stops.begin(), stops.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });

    Image img = blank_image(w, h, stops[0].second);
    for (int y = 0; y < h; ++y) {
        Rgb c = stops.back().second;
        if (y <= stops.front().first) c = stops.front().second;
        for (std::size_t i = 0; i + 1 < stops.size(); ++i)
            if (y >= stops[i].first && y < stops[i + 1].first)
                c = blend(stops[i].second, stops[i + 1].second,
                          (y - stops[i].first) / (stops[i + 1].first - stops[i].first));
        for (int x = 0; x < w; ++x) put(img, x, y, c);
    }

    for (const Line &line : src.lines) {
        const std::string &key = line.words[0];
        if (key == "size" || key == "sky") continue;
        if (key == "stars") {
            Options o = read_options(src, line, kStarsOptions);
            Rng rng = seeded(option(o, "seed", 1));
            Rgb color = option_rgb(o, "color", Rgb{255, 255, 255});
            double from = option(o, "from", 0), to = option(o, "to", h / 2.0);
            for (int n = static_cast<int>(option(o, "count", 30)); n > 0; --n) {
                int x = static_cast<int>(between(rng, 0, w));
                // Squaring the draw puts more stars high up, where the sky is darkest.
                double r = between(rng, 0, 1);
                int y = std::clamp(static_cast<int>(from + (to - from) * r * r), 0, h - 1);
                double strength = between(rng, 0.25, 0.75) * (1 - r * 0.6);
                put(img, x, y, blend(get(img, x, y), color, strength));
            }
        } else if (key == "moon") {
            Options o = read_options(src, line, kMoonOptions);
            double mx = option(o, "x", w / 2.0), my = option(o, "y", h / 4.0);
            double radius = option(o, "radius", 8);
            double glow = option(o, "glow", 0, 0), glow_strength = option(o, "glow", 0, 1);
            Rgb color = option_rgb(o, "color", Rgb{230, 225, 200});
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Coverage of the disc by 4x4 samples per pixel, for a smooth rim.
                    int inside = 0;
                    for (int sy = 0; sy < 4; ++sy)
                        for (int sx = 0; sx < 4; ++sx) {
                            double dx = x + (sx + 0.5) / 4 - mx, dy = y + (sy + 0.5) / 4 - my;
                            inside += dx * dx + dy * dy <= radius * radius;
                        }
                    double dx = x + 0.5 - mx, dy = y + 0.5 - my;
                    double d = std::sqrt(dx * dx + dy * dy);
                    double halo =
                        glow > 0 && d > radius && d < radius + glow
                            ? glow_strength * (1 - (d - radius) / glow) * (1 - (d - radius) / glow)
                            : 0;
                    double a = std::max(inside / 16.0, halo);
                    if (a > 0) put(img, x, y, blend(get(img, x, y), color, a));
                }
        } else if (key == "cloud") {
            Options o = read_options(src, line, kCloudOptions);
            Rng rng = seeded(option(o, "seed", 1));
            double cx = option(o, "x", w / 2.0), cy = option(o, "y", h / 4.0);
            double half_w = option(o, "width", 60) / 2, half_h = option(o, "height", 4) / 2;
            double alpha = option(o, "alpha", 0.2);
            Rgb color = option_rgb(o, "color", Rgb{200, 180, 200});
            // The streak's thickness and centre wander along its length.
            int x0 = static_cast<int>(std::floor(cx - half_w)), x1 = static_cast<int>(cx + half_w);
            double thick = 1, drift = 0;
            for (int x = x0; x <= x1; ++x) {
                thick = std::clamp(thick + between(rng, -0.25, 0.25), 0.4, 1.0);
                drift = std::clamp(drift + between(rng, -0.3, 0.3), -half_h, half_h);
                double u = (x - cx) / half_w;
                double reach = half_h * thick * std::max(0.0, 1 - u * u);
                for (int y = static_cast<int>(cy - 2 * half_h); y <= cy + 2 * half_h; ++y) {
                    double v = std::abs(y + 0.5 - cy - drift);
                    if (v < reach && x >= 0 && x < w && y >= 0 && y < h)
                        put(img, x, y, blend(get(img, x, y), color, alpha * (1 - v / reach)));
                }
            }
        } else if (key == "ridge") {
            Options o = read_options(src, line, kRidgeOptions);
            Rng rng = seeded(option(o, "seed", 1));
            double base = option(o, "base", h * 0.7), height = option(o, "height", 40);
            std::vector<double> crest =
                ridge_line(w, rng, base, height, option(o, "rough", 0.5), option(o, "span", w));
            Rgb top = option_rgb(o, "top", Rgb{60, 60, 90});
            Rgb bottom = option_rgb(o, "bottom", top);
            bool has_rim = o.count("rim") > 0;
            Rgb rim = option_rgb(o, "rim", top);
            double from = base - height;
            for (int x = 0; x < w; ++x) {
                int y0 = static_cast<int>(std::lround(crest[x]));
                for (int y = std::max(y0, 0); y < h; ++y) {
                    Rgb c = blend(top, bottom, std::clamp((y - from) / (h - from), 0.0, 1.0));
                    put(img, x, y, has_rim && y == y0 ? rim : c);
                }
            }
        } else {
            fail(src, line, "unknown keyword '" + key + "'");
        }
    }
    return img;
}

// ---------------------------------------------------------------------------------------------
// Icons

// The size of one frame of a NAME.pic source.
std::pair<int, int> frame_size(const Source &src) {
    for (const Line &line : src.lines)
        if (line.words[0] == "size") {
            auto v = numbers_after(src, line, 2);
            return {static_cast<int>(v[0]), static_cast<int>(v[1])};
        }
    throw std::runtime_error(src.path + ": no 'size'");
}

struct Icon {
    Image canvas;
    std::vector<int> sizes; // square pixel sizes to write, each at least the canvas's size
    int scale = 0;          // or, when not 0, the canvas this many times over as NAME.png
};

// NAME.icon: the desktop icon, made of frames of the pictures beside it.
//   canvas W H                 a clear canvas
//   backdrop FILE.scene        paints a background source over the canvas, from its corner
//   place FILE.pic FRAME X Y   draws a frame of a picture source, its clear pixels left out
//   sizes N ...                squares to write as NAME-N.png: the canvas scaled by the
//                              largest whole number that fits, centred, so pixels stay sharp
//   scale K                    instead of sizes: the canvas K times over, as NAME.png
Icon build_icon(const Source &src, const fs::path &dir) {
    Icon icon;
    for (const Line &line : src.lines) {
        const std::string &key = line.words[0];
        if (key == "canvas") {
            auto v = numbers_after(src, line, 2);
            if (v[0] < 1 || v[1] < 1) fail(src, line, "bad size");
            icon.canvas = blank_image(static_cast<int>(v[0]), static_cast<int>(v[1]), kClear);
        } else if (key == "backdrop") {
            if (icon.canvas.w == 0) fail(src, line, "'canvas' must come before 'backdrop'");
            if (line.words.size() != 2) fail(src, line, "expected: backdrop FILE.scene");
            const Image scene = build_scene(read_source(dir / line.words[1]));
            for (int y = 0; y < scene.h; ++y)
                for (int x = 0; x < scene.w; ++x) put(icon.canvas, x, y, get(scene, x, y));
        } else if (key == "scale") {
            icon.scale = static_cast<int>(numbers_after(src, line, 1)[0]);
            if (icon.scale < 1) fail(src, line, "bad scale");
        } else if (key == "place") {
            if (icon.canvas.w == 0) fail(src, line, "'canvas' must come before 'place'");
            if (line.words.size() != 5) fail(src, line, "expected: place FILE.pic FRAME X Y");
            const Source pic = read_source(dir / line.words[1]);
            const Image strip = build_picture(pic);
            const auto [w, h] = frame_size(pic);
            const int frame = to_int(src, line, line.words[2]);
            const int x0 = to_int(src, line, line.words[3]), y0 = to_int(src, line, line.words[4]);
            if (frame < 0 || (frame + 1) * w > strip.w) fail(src, line, "no such frame");
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (Rgb c = get(strip, frame * w + x, y); !(c == kClear))
                        put(icon.canvas, x0 + x, y0 + y, c);
        } else if (key == "sizes") {
            for (std::size_t i = 1; i < line.words.size(); ++i) {
                const int size = to_int(src, line, line.words[i]);
                if (size < std::max(icon.canvas.w, icon.canvas.h))
                    fail(src, line, "a size is smaller than the canvas");
                icon.sizes.push_back(size);
            }
        } else {
            fail(src, line, "unknown keyword '" + key + "'");
        }
    }
    if (icon.canvas.w == 0 || icon.sizes.empty() == (icon.scale == 0))
        throw std::runtime_error(src.path + ": needs 'canvas', and 'sizes' or 'scale'");
    return icon;
}

Image scaled_by(const Image &canvas, int k) {
    Image out = blank_image(canvas.w * k, canvas.h * k, kClear);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) put(out, x, y, get(canvas, x / k, y / k));
    return out;
}

Image scaled_icon(const Image &canvas, int size) {
    const int k = size / std::max(canvas.w, canvas.h);
    const int left = (size - canvas.w * k) / 2, top = (size - canvas.h * k) / 2;
    Image out = blank_image(size, size, kClear);
    for (int y = 0; y < canvas.h * k; ++y)
        for (int x = 0; x < canvas.w * k; ++x)
            put(out, left + x, top + y, get(canvas, x / k, y / k));
    return out;
}

// ---------------------------------------------------------------------------------------------
// Sounds

constexpr int kRate = 22050;

struct Layer {
    std::string wave = "sine";
    double level = 1, start = 0, attack = 0.005, hold = 0, decay = 0; // decay: time constant, s
    double f0 = 440, f1 = 440, glide = 0;                             // glide 0: the whole sound
    double duty = 0.5, vibrato_rate = 0, vibrato_depth = 0;
    double lowpass0 = 0, lowpass1 = 0, highpass = 0;
    std::vector<std::array<double, 3>> formants; // centre, bandwidth, gain
    double seed = 1;
};

// Two-pole filter state with the usual biquad coefficients for low-, high- and band-pass.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

enum class Pass { low, high, band };

void tune(Biquad &f, Pass pass, double freq, double q) {
    double w0 = 2 * std::numbers::pi * std::min(freq, kRate * 0.45) / kRate;
    double alpha = std::sin(w0) / (2 * q), cosw = std::cos(w0), a0 = 1 + alpha;
    switch (pass) {
    case Pass::low:
        f.b0 = f.b2 = (1 - cosw) / 2 / a0;
        f.b1 = (1 - cosw) / a0;
        break;
    case Pass::high:
        f.b0 = f.b2 = (1 + cosw) / 2 / a0;
        f.b1 = -(1 + cosw) / a0;
        break;
    case Pass::band:
        f.b0 = alpha / a0;
        f.b1 = 0;
        f.b2 = -alpha / a0;
        break;
    }
    f.a1 = -2 * cosw / a0;
    f.a2 = (1 - alpha) / a0;
}

double run(Biquad &f, double x) {
    double y = f.b0 * x + f.b1 * f.x1 + f.b2 * f.x2 - f.a1 * f.y1 - f.a2 * f.y2;
    f.x2 = f.x1;
    f.x1 = x;
    f.y2 = f.y1;
    f.y1 = y;
    return y;
}

double envelope(const Layer &l, double t) {
    t -= l.start;
    if (t < 0) return 0;
    if (t < l.attack) return t / l.attack;
    t -= l.attack + l.hold;
    if (t < 0 || l.decay <= 0) return 1;
    return std::exp(-t / l.decay);
}

// Smooths the jump of a square or saw wave over the sample around it (poly-BLEP), which keeps
// high notes from folding back as harsh aliased tones. `p` is the phase since the jump.
double smooth_jump(double p, double step) {
    if (p < step) {
        p /= step;
        return p + p - p * p - 1;
    }
    if (p > 1 - step) {
        p = (p - 1) / step;
        return p * p + p + p + 1;
    }
    return 0;
}

std::vector<double> render_layer(const Layer &l, int count) {
    std::vector<double> out(count);
    Rng rng = seeded(l.seed);
    Biquad low, high;
    std::vector<Biquad> formants(l.formants.size());
    for (std::size_t i = 0; i < l.formants.size(); ++i)
        tune(formants[i], Pass::band, l.formants[i][0], l.formants[i][0] / l.formants[i][1]);
    if (l.highpass > 0) tune(high, Pass::high, l.highpass, std::numbers::sqrt2 / 2);
    const double length = static_cast<double>(count) / kRate;
    const double glide = l.glide > 0 ? l.glide : length;
    double phase = 0;
    for (int i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / kRate;
        double k = std::min(t / glide, 1.0);
        double freq = l.f0 * std::pow(l.f1 / l.f0, k);
        if (l.vibrato_rate > 0)
            freq *= 1 + l.vibrato_depth * std::sin(2 * std::numbers::pi * l.vibrato_rate * t);
        const double step = freq / kRate;
        double v = 0;
        if (l.wave == "sine") {
            v = std::sin(2 * std::numbers::pi * phase);
        } else if (l.wave == "square") {
            double fall = phase - l.duty;
            v = (phase < l.duty ? 1 : -1) + smooth_jump(phase, step) -
                smooth_jump(fall - std::floor(fall), step);
        } else if (l.wave == "triangle") {
            v = 1 - 4 * std::abs(phase - 0.5);
        } else if (l.wave == "saw") {
            v = 2 * phase - 1 - smooth_jump(phase, step);
        } else {
            v = between(rng, -1, 1);
        }
        phase += step;
        phase -= std::floor(phase);

        if (l.lowpass0 > 0) {
            tune(low, Pass::low, l.lowpass0 * std::pow(l.lowpass1 / l.lowpass0, t / length),
                 std::numbers::sqrt2 / 2);
            v = run(low, v);
        }
        if (l.highpass > 0) v = run(high, v);
        if (!formants.empty()) {
            double sum = 0;
            for (std::size_t f = 0; f < formants.size(); ++f)
                sum += run(formants[f], v) * l.formants[f][2];
            v = sum;
        }
        out[i] = v * envelope(l, t) * l.level;
    }
    return out;
}

// Layer settings that take one number.
const std::map<std::string, double Layer::*> kLayerNumbers = {
    {"level", &Layer::level}, {"start", &Layer::start},       {"attack", &Layer::attack},
    {"hold", &Layer::hold},   {"decay", &Layer::decay},       {"glide", &Layer::glide},
    {"duty", &Layer::duty},   {"highpass", &Layer::highpass}, {"seed", &Layer::seed}};

// NAME.snd: a few settings for the whole sound, then one or more layers that are mixed.
//   length S          seconds
//   peak DB           loudest sample, in dB below full scale (e.g. -4)
//   fade IN OUT       seconds of fade at the ends, so the sound starts and stops at 0
//   layer WAVE        starts a layer: sine, square, triangle, saw or noise; then:
//     freq F0 [F1]    pitch in Hz, gliding exponentially to F1 over `glide` seconds
//     lowpass F0 [F1] two-pole low-pass, its cut-off moving from F0 to F1 over the sound
//     formant F BW G  band-pass at F Hz, bandwidth BW, gain G; several are summed (a voice)
//     vibrato RATE D  pitch wobble, RATE per second, D a share of the pitch
//     and the one-number settings in kLayerNumbers: level, start/attack/hold/decay in seconds
//     (decay is the time for the level to fall to 37%), glide, duty (of a square), highpass
//     (cut-off in Hz) and seed (of noise)
std::vector<std::int16_t> build_sound(const Source &src) {
    double length = 0.2, peak_db = -4, fade_in = 0.003, fade_out = 0.01;
    std::vector<Layer> layers;
    for (const Line &line : src.lines) {
        const std::string &key = line.words[0];
        if (key == "layer") {
            if (line.words.size() != 2) fail(src, line, "expected: layer WAVE");
            const std::string &wave = line.words[1];
            if (wave != "sine" && wave != "square" && wave != "triangle" && wave != "saw" &&
                wave != "noise")
                fail(src, line, "unknown wave '" + wave + "'");
            layers.push_back(Layer{});
            layers.back().wave = wave;
        } else if (key == "length" && layers.empty()) {
            length = numbers_after(src, line, 1)[0];
        } else if (key == "peak" && layers.empty()) {
            peak_db = numbers_after(src, line, 1)[0];
        } else if (key == "fade" && layers.empty()) {
            auto v = numbers_after(src, line, 2);
            fade_in = v[0];
            fade_out = v[1];
        } else if (layers.empty()) {
            fail(src, line, "'" + key + "' is not a sound setting (or belongs in a layer)");
        } else if (key == "freq" || key == "lowpass") {
            if (line.words.size() != 2 && line.words.size() != 3)
                fail(src, line, "expected: " + key + " F0 [F1]");
            double a = to_number(src, line, line.words[1]);
            double b = line.words.size() == 3 ? to_number(src, line, line.words[2]) : a;
            if (a <= 0 || b <= 0) fail(src, line, "frequencies must be above 0");
            (key == "freq" ? layers.back().f0 : layers.back().lowpass0) = a;
            (key == "freq" ? layers.back().f1 : layers.back().lowpass1) = b;
        } else if (key == "formant") {
            auto v = numbers_after(src, line, 3);
            if (v[0] <= 0 || v[1] <= 0)
                fail(src, line, "formant frequency and bandwidth must be above 0");
            layers.back().formants.push_back({v[0], v[1], v[2]});
        } else if (key == "vibrato") {
            auto v = numbers_after(src, line, 2);
            layers.back().vibrato_rate = v[0];
            layers.back().vibrato_depth = v[1];
        } else if (auto number = kLayerNumbers.find(key); number != kLayerNumbers.end()) {
            layers.back().*number->second = numbers_after(src, line, 1)[0];
        } else {
            fail(src, line, "unknown keyword '" + key + "'");
        }
    }
    if (layers.empty()) throw std::runtime_error(src.path + ": no layers");
    if (!(length > 0.001 && length < 10) || fade_in < 0 || fade_out < 0)
        throw std::runtime_error(src.path + ": length must be 0.001 to 10 s, fades 0 or more");

    const int count = static_cast<int>(std::lround(length * kRate));
    std::vector<double> sum(count, 0.0);
    for (const Layer &l : layers) {
        std::vector<double> part = render_layer(l, count);
        for (int i = 0; i < count; ++i) sum[i] += part[i];
    }
    // Half-cosine fades reach exactly 0 on the first and last sample.
    const double in = fade_in * kRate, out = fade_out * kRate;
    double peak = 1e-12;
    for (int i = 0; i < count; ++i) {
        if (i < in) sum[i] *= 0.5 - 0.5 * std::cos(std::numbers::pi * i / in);
        if (count - 1 - i < out)
            sum[i] *= 0.5 - 0.5 * std::cos(std::numbers::pi * (count - 1 - i) / out);
        peak = std::max(peak, std::abs(sum[i]));
    }
    const double gain = 32767 * std::pow(10.0, peak_db / 20) / peak;
    std::vector<std::int16_t> samples(count);
    for (int i = 0; i < count; ++i)
        samples[i] = static_cast<std::int16_t>(std::lround(sum[i] * gain));
    return samples;
}

// ---------------------------------------------------------------------------------------------
// Files

void put_u16(std::string &out, unsigned v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}

void put_u32(std::string &out, std::uint32_t v) {
    put_u16(out, v & 0xffff);
    put_u16(out, v >> 16);
}

void write_file(const fs::path &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error(path.string() + ": cannot write");
}

// Uncompressed 24-bit BMP, rows bottom-up, each padded to 4 bytes.
std::string bmp_bytes(const Image &img) {
    const std::uint32_t row = (img.w * 3 + 3) / 4 * 4, pixels = row * img.h;
    std::string out = "BM";
    put_u32(out, 54 + pixels);
    put_u32(out, 0);
    put_u32(out, 54);
    put_u32(out, 40);
    put_u32(out, img.w);
    put_u32(out, img.h);
    put_u16(out, 1);
    put_u16(out, 24);
    put_u32(out, 0);
    put_u32(out, pixels);
    put_u32(out, 2835); // 72 dpi
    put_u32(out, 2835);
    put_u32(out, 0);
    put_u32(out, 0);
    for (int y = img.h - 1; y >= 0; --y) {
        for (int x = 0; x < img.w; ++x) {
            Rgb c = get(img, x, y);
            out += static_cast<char>(c.b);
            out += static_cast<char>(c.g);
            out += static_cast<char>(c.r);
        }
        out.append(row - img.w * 3, '\0');
    }
    return out;
}

void put_u32_be(std::string &out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}

std::uint32_t crc32(const std::string &bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void png_chunk(std::string &out, const std::string &type, const std::string &data) {
    put_u32_be(out, static_cast<std::uint32_t>(data.size()));
    out += type + data;
    put_u32_be(out, crc32(type + data));
}

// Deflate bits, least significant first, as the format packs them.
struct BitWriter {
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
};

void put_bits(BitWriter &w, std::uint32_t value, int n) {
    for (int i = 0; i < n; ++i) {
        w.bits |= ((value >> i) & 1u) << w.count;
        if (++w.count == 8) {
            w.out += static_cast<char>(w.bits);
            w.bits = 0;
            w.count = 0;
        }
    }
}

// A Huffman code goes out most significant bit first.
void put_code(BitWriter &w, std::uint32_t code, int n) {
    for (int i = n - 1; i >= 0; --i) put_bits(w, (code >> i) & 1u, 1);
}

// A literal byte or a length symbol (256..285) in deflate's fixed Huffman code.
void put_symbol(BitWriter &w, int symbol) {
    if (symbol < 144)
        put_code(w, 0x30 + symbol, 8);
    else if (symbol < 256)
        put_code(w, 0x190 + symbol - 144, 9);
    else if (symbol < 280)
        put_code(w, symbol - 256, 7);
    else
        put_code(w, 0xc0 + symbol - 280, 8);
}

constexpr std::array<int, 29> kLengthBase{3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                          15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                          67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistanceBase{
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};

void put_match(BitWriter &w, int length, int distance) {
    int l = 28;
    while (kLengthBase[l] > length) --l;
    put_symbol(w, 257 + l);
    put_bits(w, length - kLengthBase[l], kLengthExtra[l]);
    int d = 29;
    while (kDistanceBase[d] > distance) --d;
    put_code(w, d, 5);
    put_bits(w, distance - kDistanceBase[d], d < 4 ? 0 : d / 2 - 1);
}

// A zlib stream of one deflate block in the fixed Huffman code, with the longest earlier
// match found along a short hash chain: plain code, and the bytes depend on nothing but
// the input.
std::string zlib_deflate(const std::string &data) {
    constexpr int kWindow = 32768, kMaxLength = 258, kChain = 64;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(data[i]); };
    const auto hash = [&](std::size_t i) {
        return (byte(i) << 10 ^ byte(i + 1) << 5 ^ byte(i + 2)) & 0x7fff;
    };
    std::vector<int> head(0x8000, -1), previous(data.size(), -1);
    const auto remember = [&](std::size_t i) {
        if (i + 2 >= data.size()) return;
        previous[i] = head[hash(i)];
        head[hash(i)] = static_cast<int>(i);
    };
    BitWriter w;
    put_bits(w, 1, 1); // the last block
    put_bits(w, 1, 2); // fixed Huffman code
    for (std::size_t at = 0; at < data.size();) {
        int best = 0, distance = 0;
        if (at + 2 < data.size()) {
            const int limit = static_cast<int>(std::min<std::size_t>(kMaxLength, data.size() - at));
            int chain = kChain;
            for (int from = head[hash(at)]; from >= 0 && at - from <= kWindow && chain-- > 0;
                 from = previous[from]) {
                int n = 0;
                while (n < limit && data[from + n] == data[at + n]) ++n;
                if (n > best) {
                    best = n;
                    distance = static_cast<int>(at - from);
                }
            }
        }
        if (best >= 3) {
            put_match(w, best, distance);
            for (int i = 0; i < best; ++i) remember(at + i);
            at += best;
        } else {
            put_symbol(w, byte(at));
            remember(at);
            ++at;
        }
    }
    put_symbol(w, 256);
    if (w.count > 0) put_bits(w, 0, 8 - w.count);
    std::string out = "\x78\x01" + w.out;
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : data) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put_u32_be(out, b << 16 | a);
    return out;
}

// 8-bit palette PNG, the clear colour palette entry 0, fully transparent; a picture of more
// colours than a palette holds (a painted background) is written as 8-bit RGB instead.
std::string png_bytes(const Image &img) {
    std::vector<Rgb> palette{kClear};
    std::string rows, rgb;
    for (int y = 0; y < img.h; ++y) {
        rows += '\0'; // no filter
        rgb += '\0';
        for (int x = 0; x < img.w; ++x) {
            const Rgb c = get(img, x, y);
            rgb += {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b)};
            auto found = std::find(palette.begin(), palette.end(), c);
            if (found == palette.end() && palette.size() <= 256)
                found = palette.insert(palette.end(), c);
            rows += static_cast<char>(found - palette.begin());
        }
    }
    const bool truecolour = palette.size() > 256;
    std::string header, colours;
    put_u32_be(header, img.w);
    put_u32_be(header, img.h);
    // 8 bits, palette or RGB, no interlace
    header += std::string(truecolour ? "\x08\x02\x00\x00\x00" : "\x08\x03\x00\x00\x00", 5);
    for (const Rgb &c : palette)
        colours += {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b)};
    std::string out = "\x89PNG\r\n\x1a\n";
    png_chunk(out, "IHDR", header);
    if (!truecolour) {
        png_chunk(out, "PLTE", colours);
        png_chunk(out, "tRNS", std::string(1, '\0'));
    }
    png_chunk(out, "IDAT", zlib_deflate(truecolour ? rgb : rows));
    png_chunk(out, "IEND", "");
    return out;
}

// 16-bit mono PCM with the plain 44-byte RIFF header.
std::string wav_bytes(const std::vector<std::int16_t> &samples) {
    const std::uint32_t data = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    put_u32(out, 36 + data);
    out += "WAVEfmt ";
    put_u32(out, 16);
    put_u16(out, 1); // PCM
    put_u16(out, 1); // mono
    put_u32(out, kRate);
    put_u32(out, kRate * 2);
    put_u16(out, 2);
    put_u16(out, 16);
    out += "data";
    put_u32(out, data);
    for (std::int16_t s : samples) put_u16(out, static_cast<std::uint16_t>(s));
    return out;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::cerr << "usage: makemedia <sources-dir> <out-dir>\n";
        return 2;
    }
    try {
        const fs::path sources = argv[1], out_dir = argv[2];
        std::vector<fs::path> inputs;
        for (const auto &entry : fs::directory_iterator(sources))
            if (entry.is_regular_file()) inputs.push_back(entry.path());
        std::sort(inputs.begin(), inputs.end());
        fs::create_directories(out_dir);
        int made = 0;
        for (const fs::path &in : inputs) {
            const std::string ext = in.extension().string();
            std::string bytes, name = in.stem().string();
            if (ext == ".icon") {
                const Icon icon = build_icon(read_source(in), sources);
                if (icon.scale > 0) {
                    write_file(out_dir / (name + ".png"),
                               png_bytes(scaled_by(icon.canvas, icon.scale)));
                    std::cout << name << ".png\n";
                    ++made;
                }
                for (int size : icon.sizes) {
                    const std::string file = name + "-" + std::to_string(size) + ".png";
                    write_file(out_dir / file, png_bytes(scaled_icon(icon.canvas, size)));
                    std::cout << file << "\n";
                    ++made;
                }
                continue;
            }
            if (ext == ".pic")
                bytes = bmp_bytes(build_picture(read_source(in)));
            else if (ext == ".scene")
                bytes = bmp_bytes(build_scene(read_source(in)));
            else if (ext == ".snd")
                bytes = wav_bytes(build_sound(read_source(in)));
            else
                continue;
            name += ext == ".snd" ? ".wav" : ".bmp";
            write_file(out_dir / name, bytes);
            std::cout << name << "\n";
            ++made;
        }
        if (made == 0)
            throw std::runtime_error(sources.string() + ": no .pic, .scene or .snd sources");
    } catch (const std::exception &e) {
        std::cerr << "makemedia: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
