/* Uses the browser build's libraries as the game does: a 320x240x16 window, a BMP sprite
   drawn with a colour key, text in Liberation Sans at 12 points and a sound effect. Prints one
   line with checksums of the text's pixels and of the screen, then "libs-check: ok"; the same
   program built for the desktop must print the same checksums. */
#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <stdio.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

static Uint32 checksum(const SDL_Surface *s) {
    Uint32 sum = 2166136261u;
    for (int y = 0; y < s->h; y++) {
        const Uint8 *row = (const Uint8 *)s->pixels + y * s->pitch;
        for (int x = 0; x < s->w * s->format->BytesPerPixel; x++) sum = (sum ^ row[x]) * 16777619u;
    }
    return sum;
}

static int fail(const char *what) {
    printf("libs-check: %s: %s\n", what, SDL_GetError());
    return 1;
}

int main(int argc, char **argv) {
    const char *data = argc > 1 ? argv[1] : "data";
    char path[256];
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) return fail("SDL_Init");
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    SDL_Surface *screen = SDL_SetVideoMode(320, 240, 16, 0);
    if (!screen) return fail("SDL_SetVideoMode");
    if (Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 128) < 0) return fail("Mix_OpenAudio");
    snprintf(path, sizeof path, "%s/tic.wav", data);
    Mix_Chunk *tic = Mix_LoadWAV_RW(SDL_RWFromFile(path, "rb"), 1);
    if (!tic) return fail("Mix_LoadWAV_RW");
    if (Mix_PlayChannelTimed(-1, tic, 0, -1) < 0) return fail("Mix_PlayChannelTimed");

    snprintf(path, sizeof path, "%s/hero.bmp", data);
    SDL_Surface *sheet = SDL_LoadBMP(path);
    if (!sheet) return fail("SDL_LoadBMP");
    SDL_Surface *sprite = SDL_CreateRGBSurface(SDL_SRCCOLORKEY, sheet->w, sheet->h, 16, 0, 0, 0, 0);
    SDL_BlitSurface(sheet, NULL, sprite, NULL);
    SDL_SetColorKey(sprite, SDL_SRCCOLORKEY, SDL_MapRGB(screen->format, 255, 0, 255));
    SDL_FillRect(screen, NULL, SDL_MapRGB(screen->format, 0, 0, 128));
    SDL_Rect at = {10, 10, 0, 0};
    SDL_BlitSurface(sprite, NULL, screen, &at);

    if (TTF_Init() < 0) return fail("TTF_Init");
    snprintf(path, sizeof path, "%s/arial.ttf", data);
    TTF_Font *font = TTF_OpenFont(path, 12);
    if (!font) return fail("TTF_OpenFont");
    SDL_Color white = {255, 255, 255, 0};
    SDL_Surface *text = TTF_RenderText_Solid(
        font, "SKYSCREE PLAY EXIT PAUSE 0123456789 abcdefghijklmnopqrstuvwxyz .,:!?", white);
    if (!text) return fail("TTF_RenderText_Solid");
    SDL_Rect textAt = {10, 200, 0, 0};
    SDL_BlitSurface(text, NULL, screen, &textAt);
    SDL_Flip(screen);

    printf("libs-check: text %dx%d %08x, screen %08x\n", text->w, text->h, checksum(text),
           checksum(screen));
#ifdef __EMSCRIPTEN__
    // The picture reaches the page's canvas: the backdrop's dark blue, opaque.
    int shown = EM_ASM_INT({
        var d = Module['canvas'].getContext('2d').getImageData(300, 5, 1, 1).data;
        return (d[0] << 24 | d[1] << 16 | d[2] << 8 | d[3]) >>> 0;
    });
    printf("libs-check: canvas %08x\n", (unsigned)shown);
#endif
    Mix_FreeChunk(tic);
    Mix_CloseAudio();
    TTF_Quit();
    SDL_Quit();
    printf("libs-check: ok\n");
    return 0;
}
