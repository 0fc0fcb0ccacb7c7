/*
 * Feeds the running game made-up SDL events, reads pixels back from its display surface, and runs
 * a built game as a child process whose shown frames are saved in a temporary folder. The push
 * functions only queue an event, which has no effect until the game next reads SDL's queue. For a
 * child game, startShowingGame makes the folder and the process, waitForFrames polls both without
 * changing them, and waitForEnd collects the exit status and deletes the folder, so it has to come
 * last.
 */
#include "support.h"

#include "platform/controls.h"
#include "platform/display.h"
#include "shell/shell.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Every test runs headless on SDL's dummy drivers, unless its environment says otherwise.
const bool headless =
    setenv("SDL_VIDEODRIVER", "dummy", 0) == 0 && setenv("SDL_AUDIODRIVER", "dummy", 0) == 0;

namespace fs = std::filesystem;

constexpr int patienceMs = 120000; // how long a game may take to show frames or to end

std::vector<fs::path> shownFrames(const ShowingGame &game) {
    std::vector<fs::path> frames;
    // The listing does not descend into folders, so pictures inside the linked data folder are not
    // counted as frames.
    for (const fs::directory_entry &entry : fs::directory_iterator(game.folder))
        if (entry.path().extension() == ".bmp") frames.push_back(entry.path());
    std::sort(frames.begin(), frames.end()); // numbered with leading zeros
    return frames;
}

// A picture that cannot be loaded counts as not black. Rows are stepped by pitch but compared only
// over the width in bytes, so padding at a row's end has no say.
bool allBlack(const fs::path &picture) {
    SDL_Surface *frame = SDL_LoadBMP(picture.c_str());
    if (!frame) return false;
    bool black = true;
    SDL_LockSurface(frame);
    for (int y = 0; y < frame->h; y++) {
        const uint8_t *row = static_cast<const uint8_t *>(frame->pixels) + y * frame->pitch;
        black = black && std::all_of(row, row + frame->w * frame->format->BytesPerPixel,
                                     [](uint8_t byte) { return byte == 0; });
    }
    SDL_UnlockSurface(frame);
    SDL_FreeSurface(frame);
    return black;
}

// WNOWAIT leaves an ended child to be collected, so waitForEnd can still read its status. While
// the child runs, waitid returns 0 and si_pid stays 0; a failing waitid counts as ended.
bool ended(const ShowingGame &game) {
    siginfo_t info = {};
    return waitid(P_PID, id_t(game.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
           info.si_pid == game.pid;
}

} // namespace

ScopedSetting::ScopedSetting(const char *name, const char *value) : name(name) {
    // The old value is copied before setenv, which may invalidate the pointer getenv gave.
    if (const char *old = std::getenv(name)) before = old;
    setenv(name, value, 1);
}

ScopedSetting::~ScopedSetting() {
    if (before)
        setenv(name.c_str(), before->c_str(), 1);
    else
        unsetenv(name.c_str());
}

ShowingGame startShowingGame(const std::string &binary, const std::vector<std::string> &arguments) {
    char name[] = "/tmp/skyscree-frames-XXXXXX";
    ShowingGame game;
    if (!mkdtemp(name)) return game;
    game.folder = name;
    // The link's target must be absolute, since a relative one would be resolved from inside the
    // new folder.
    fs::create_directory_symlink(fs::absolute("data"), game.folder + "/data");
    // Everything the child needs is made before the fork: it only changes folder and execs.
    const std::vector<std::string> own = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                          "SDL_VIDEO_DUMMY_SAVE_FRAMES=1",
                                          "SDL12COMPAT_WINDOW_SCALING=1"};
    std::vector<std::string> settings = own;
    for (char **entry = environ; *entry; entry++) {
        std::string setting = *entry;
        // The name keeps its '=' so that a longer name with the same beginning does not match. An
        // entry without '=' gives npos + 1 = 0, hence an empty name, which matches and is dropped.
        std::string name = setting.substr(0, setting.find('=') + 1);
        if (std::none_of(own.begin(), own.end(), [&](auto &o) { return o.starts_with(name); }))
            settings.push_back(setting);
    }
    std::vector<char *> environment, argv = {const_cast<char *>(binary.c_str())};
    // These pointers reach into the strings of settings, which must not change or grow before the
    // exec.
    for (std::string &setting : settings) environment.push_back(setting.data());
    environment.push_back(nullptr);
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    game.pid = fork();
    if (game.pid == 0) {
        // The binary's path is resolved after the change of folder and without a PATH search, so
        // it should be absolute.
        if (chdir(name) == 0) execve(argv[0], argv.data(), environment.data());
        // Leaves without running the exit handlers or flushing the buffers copied from the test
        // process.
        _exit(127);
    }
    return game;
}

bool waitForFrames(const ShowingGame &game, int count) {
    // Only the sleeps are counted as waiting. A game that has already ended gives false, however
    // many frames it left.
    for (int waited = 0; waited < patienceMs && game.pid > 0 && !ended(game); waited += 10) {
        if (int(shownFrames(game).size()) >= count) return true;
        SDL_Delay(10);
    }
    return false;
}

int waitForEnd(ShowingGame &game, bool &black) {
    int status = 0;
    pid_t done = 0;
    for (int waited = 0; waited < patienceMs && game.pid > 0 && done == 0; waited += 10) {
        done = waitpid(game.pid, &status, WNOHANG);
        if (done == 0) SDL_Delay(10);
    }
    // The blocking wait makes sure the killed game writes nothing more while its folder is read
    // and removed. done stays 0, so the result is still -1.
    if (game.pid > 0 && done == 0) {
        kill(game.pid, SIGKILL);
        waitpid(game.pid, &status, 0);
    }
    std::vector<fs::path> frames = game.pid > 0 ? shownFrames(game) : std::vector<fs::path>{};
    black = !frames.empty() && allBlack(frames.back());
    if (!game.folder.empty()) fs::remove_all(game.folder);
    if (done <= 0) return -1;
    // A game ended by signal 11, for instance, gives 139.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void pushButton(int button, bool down) {
    int pad = padButtonOf(button);
    pushPadButton(pad >= 0 ? pad : padGuide, down);
}

void pushPadButton(int pad, bool down) {
    SDL_Event event = {};
    event.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    event.jbutton.which = 0;
    event.jbutton.button = Uint8(pad);
    event.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
}

void pushStick(int axis, int value) {
    SDL_Event event = {};
    event.type = SDL_JOYAXISMOTION;
    event.jaxis.which = 0;
    event.jaxis.axis = Uint8(axis);
    event.jaxis.value = Sint16(value);
    SDL_PushEvent(&event);
}

void pushQuit() {
    SDL_Event event = {};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

void pushKey(SDLKey key, bool down, SDLMod mod) {
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
}

Rgb pixelAt(int x, int y) {
    SDL_LockSurface(screen);
    const uint8_t *row = static_cast<const uint8_t *>(screen->pixels) + y * screen->pitch;
    // Pitch counts bytes while x counts pixels, hence the cast after the row is found; it relies
    // on a 16-bit surface.
    Uint16 pixel = reinterpret_cast<const Uint16 *>(row)[x];
    SDL_UnlockSurface(screen);
    Rgb colour;
    SDL_GetRGB(pixel, screen->format, &colour.r, &colour.g, &colour.b);
    return colour;
}

bool regionHas(int x, int y, int w, int h, Rgb colour) {
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
            if (pixelAt(i, j) == colour) return true;
    return false;
}

void GameTest::SetUp() {
    // When this fails, the test's body is skipped but TearDown still runs.
    ASSERT_TRUE(startUp());
}

void GameTest::TearDown() {
    shutDown();
}
