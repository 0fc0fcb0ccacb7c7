#include "media/text.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

TTF_Font *font = nullptr;

namespace {

// Enough for every text of the busiest screen and those of the screens around it; numbers
// that change (score, lives, level) push out the renderings used longest ago.
constexpr size_t keptTextCount = 40;

// Glyph pixels side by side on one row of a rendering, from its top-left corner.
struct Run {
    int x, y, length;
};

struct RenderedText {
    std::string text;
    TTF_Font *font;
    uint8_t r, g, b;
    SDL_Surface *surface;  // as the font library rendered it
    std::vector<Run> runs; // its glyph pixels, when they all have one colour
    SDL_Color ink;         // that colour
    bool inRuns;           // false: the surface is blitted instead
    uint64_t lastUse;      // the draw count at its last use
};

std::vector<RenderedText> renderedTexts;
uint64_t drawCount = 0;

// Reads a solid rendering (8-bit, colour-keyed, not blended) into runs of its one glyph
// colour; false for anything else, which is then blitted as it is.
bool readRuns(RenderedText &kept) {
    SDL_Surface *s = kept.surface;
    const SDL_PixelFormat *f = s->format;
    if (f->BitsPerPixel != 8 || !f->palette || !(s->flags & SDL_SRCCOLORKEY) ||
        (s->flags & SDL_SRCALPHA))
        return false;
    const Uint32 key = f->colorkey;
    int ink = -1;
    bool oneInk = true;
    SDL_LockSurface(s);
    for (int y = 0; y < s->h && oneInk; y++) {
        const Uint8 *row = static_cast<const Uint8 *>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w && oneInk; x++) {
            if (row[x] == key) continue;
            if (ink < 0) ink = row[x];
            oneInk = row[x] == ink;
            int end = x;
            while (end < s->w && row[end] == ink) end++;
            kept.runs.push_back({x, y, end - x});
            x = end - 1;
        }
    }
    SDL_UnlockSurface(s);
    if (!oneInk || ink < 0 || ink >= f->palette->ncolors) {
        kept.runs.clear();
        return false;
    }
    kept.ink = f->palette->colors[ink];
    return true;
}

RenderedText *keptRendering(std::string_view text, uint8_t r, uint8_t g, uint8_t b) {
    for (RenderedText &kept : renderedTexts)
        if (kept.r == r && kept.g == g && kept.b == b && kept.font == font && kept.text == text)
            return &kept;
    return nullptr;
}

// Makes room for one more rendering by releasing the one used longest ago.
void forgetOldest() {
    auto oldest = renderedTexts.begin();
    for (auto it = renderedTexts.begin(); it != renderedTexts.end(); ++it)
        if (it->lastUse < oldest->lastUse) oldest = it;
    SDL_FreeSurface(oldest->surface);
    renderedTexts.erase(oldest);
}

// The text rendered in the colour, kept for the next call; null when nothing renders (an
// empty text), which is not kept.
const RenderedText *rendering(const char *text, uint8_t r, uint8_t g, uint8_t b) {
    drawCount += 1;
    if (RenderedText *kept = keptRendering(text, r, g, b)) {
        kept->lastUse = drawCount;
        return kept;
    }
    SDL_Color colour = {r, g, b, 0};
    SDL_Surface *rendered = TTF_RenderText_Solid(font, text, colour);
    if (!rendered) return nullptr;
    if (renderedTexts.size() >= keptTextCount) forgetOldest();
    RenderedText &kept = renderedTexts.emplace_back();
    kept = {text, font, r, g, b, rendered, {}, {}, false, drawCount};
    kept.inRuns = readRuns(kept);
    return &kept;
}

Uint16 *rowAt(SDL_Surface *surface, int y) {
    return reinterpret_cast<Uint16 *>(static_cast<Uint8 *>(surface->pixels) + y * surface->pitch);
}

// Runs of a rendering that lies wholly inside the clip rectangle, its corner at (x, y).
void writeWhole(const std::vector<Run> &runs, SDL_Surface *surface, int x, int y, Uint16 pixel) {
    for (const Run &run : runs) {
        Uint16 *from = rowAt(surface, y + run.y) + x + run.x;
        std::fill(from, from + run.length, pixel);
    }
}

// Runs of a rendering that reaches past the clip rectangle: only their parts inside it.
void writeClipped(const std::vector<Run> &runs, SDL_Surface *surface, int x, int y, Uint16 pixel) {
    const SDL_Rect &clip = surface->clip_rect;
    for (const Run &run : runs) {
        const int row = y + run.y;
        const int from = std::max(x + run.x, int(clip.x));
        const int to = std::min(x + run.x + run.length, clip.x + clip.w);
        if (row < clip.y || row >= clip.y + clip.h || from >= to) continue;
        std::fill(rowAt(surface, row) + from, rowAt(surface, row) + to, pixel);
    }
}

// Writes the runs in the ink's colour, clipped as a blit is clipped. Only for 16-bit
// surfaces without alpha, where that colour is exactly what the blit would write.
bool writeRuns(const RenderedText &kept, SDL_Surface *surface, int x, int y) {
    if (!kept.inRuns || !surface) return false;
    const SDL_PixelFormat *f = surface->format;
    if (f->BytesPerPixel != 2 || f->Amask) return false;
    if (SDL_LockSurface(surface) < 0) return false;
    const Uint16 pixel = Uint16(SDL_MapRGB(f, kept.ink.r, kept.ink.g, kept.ink.b));
    const SDL_Rect &clip = surface->clip_rect;
    if (x >= clip.x && y >= clip.y && x + kept.surface->w <= clip.x + clip.w &&
        y + kept.surface->h <= clip.y + clip.h)
        writeWhole(kept.runs, surface, x, y, pixel);
    else
        writeClipped(kept.runs, surface, x, y, pixel);
    SDL_UnlockSurface(surface);
    return true;
}

} // namespace

void openFont() {
    forgetRenderedTexts();
    TTF_Init();
    font = TTF_OpenFont("data/arial.ttf", 12);
}

void drawText(SDL_Surface *surface, const char *text, int16_t x, int16_t y, uint8_t r, uint8_t g,
              uint8_t b) {
    // The font library cannot render without a font.
    if (!font) return;
    const RenderedText *kept = rendering(text, r, g, b);
    // An empty text renders nothing.
    if (!kept || writeRuns(*kept, surface, x, y)) return;
    SDL_Rect place = {x, y, 0, 0};
    SDL_BlitSurface(kept->surface, nullptr, surface, &place);
}

void forgetRenderedTexts() {
    for (RenderedText &kept : renderedTexts) SDL_FreeSurface(kept.surface);
    renderedTexts.clear();
}
