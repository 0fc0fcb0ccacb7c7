// Preloaded into the real game (LD_PRELOAD) to measure it from outside: wraps SDL_Flip,
// timestamps each call, and writes the figures to a file. Nothing of it is in the game.
//
//   FLIPSTAMP_OUT     file to write (without it every flip just passes through)
//   FLIPSTAMP_FRAMES  frame periods to record once armed (default 3000)
//   FLIPSTAMP_EXEC_US the launcher's CLOCK_REALTIME in microseconds just before exec
//
// SIGUSR1 arms it: from the next flip on it records FLIPSTAMP_FRAMES + 1 flip times
// (CLOCK_MONOTONIC, into a buffer allocated at load), the process's CPU time (all threads)
// at the first and the last, and then writes the file, with the peak resident memory
// (VmHWM) and the real time of the first flip the process made, so that start-up can be
// measured from the launcher's exec. The library calls of start-up are timed on their way
// through too, to show where the time before the first flip goes.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>

struct SDL_Surface;

namespace {

using FlipFunction = int (*)(SDL_Surface *);

FlipFunction realFlip = nullptr;
const char *outPath = nullptr;
long long execUs = -1;      // launcher's real time at exec, microseconds
long long loadedNs = 0;     // real time when this library was loaded
long long firstFlipNs = -1; // real time of the first flip
volatile sig_atomic_t armed = 0;
int framesWanted = 3000;
long long *stamps = nullptr; // monotonic ns of each recorded flip, framesWanted + 1
int stampCount = 0;
long long cpuStartNs = 0, cpuEndNs = 0;
bool written = false;

long long nowNs(clockid_t clock) {
    timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// A "Name: value kB" line of /proc/self/status, or -1.
long statusKb(const char *name) {
    FILE *status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long kb = -1;
    const size_t length = std::strlen(name);
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, name, length) == 0 && line[length] == ':')
            kb = std::strtol(line + length + 1, nullptr, 10);
    std::fclose(status);
    return kb;
}

// A start-up call: how often it was made, when first (real time) and how long in all.
struct Phase {
    const char *name;
    int calls;
    long long firstNs;
    long long totalNs;
};

Phase phases[] = {{"SDL_Init", 0, 0, 0},      {"SDL_SetVideoMode", 0, 0, 0},
                  {"Mix_OpenAudio", 0, 0, 0}, {"TTF_Init", 0, 0, 0},
                  {"TTF_OpenFont", 0, 0, 0},  {"SDL_LoadBMP_RW", 0, 0, 0},
                  {"Mix_LoadWAV_RW", 0, 0, 0}};

// Calls the real function of phases[index] and adds the time it took.
template <int index, typename Result, typename... Args> Result timed(Args... args) {
    using Function = Result (*)(Args...);
    static const Function real = reinterpret_cast<Function>(dlsym(RTLD_NEXT, phases[index].name));
    Phase &phase = phases[index];
    const long long start = nowNs(CLOCK_REALTIME);
    if (phase.calls++ == 0) phase.firstNs = start;
    Result result = real ? real(args...) : Result();
    phase.totalNs += nowNs(CLOCK_REALTIME) - start;
    return result;
}

void writeFigures() {
    if (written || !outPath) return;
    written = true;
    FILE *out = std::fopen(outPath, "w");
    if (!out) return;
    std::fprintf(out, "exec_us %lld\nloaded_ns %lld\nfirst_flip_ns %lld\n", execUs, loadedNs,
                 firstFlipNs);
    std::fprintf(out, "periods %d\ncomplete %d\n", stampCount > 0 ? stampCount - 1 : 0,
                 stampCount == framesWanted + 1);
    if (stampCount > 1) {
        std::fprintf(out, "wall_ns %lld\ncpu_ns %lld\n", stamps[stampCount - 1] - stamps[0],
                     cpuEndNs - cpuStartNs);
    }
    std::fprintf(out, "vmhwm_kb %ld\nvmrss_kb %ld\n", statusKb("VmHWM"), statusKb("VmRSS"));
    for (const Phase &phase : phases)
        std::fprintf(out, "phase %s %d %lld %lld\n", phase.name, phase.calls, phase.firstNs,
                     phase.totalNs);
    for (int i = 1; i < stampCount; i++)
        std::fprintf(out, "period_ns %lld\n", stamps[i] - stamps[i - 1]);
    std::fclose(out);
}

void arm(int) {
    armed = 1;
}

// Records one flip: the first one's real time, and once armed its monotonic time.
void stamp() {
    if (firstFlipNs < 0) firstFlipNs = nowNs(CLOCK_REALTIME);
    if (!armed || !stamps || stampCount > framesWanted) return;
    stamps[stampCount++] = nowNs(CLOCK_MONOTONIC);
    if (stampCount == 1) cpuStartNs = nowNs(CLOCK_PROCESS_CPUTIME_ID);
    if (stampCount == framesWanted + 1) {
        cpuEndNs = nowNs(CLOCK_PROCESS_CPUTIME_ID);
        writeFigures();
    }
}

__attribute__((constructor)) void load() {
    loadedNs = nowNs(CLOCK_REALTIME);
    outPath = std::getenv("FLIPSTAMP_OUT");
    if (const char *frames = std::getenv("FLIPSTAMP_FRAMES")) framesWanted = std::atoi(frames);
    if (framesWanted < 1) framesWanted = 1;
    if (const char *exec = std::getenv("FLIPSTAMP_EXEC_US")) execUs = std::atoll(exec);
    // Touched now, so that no page fault lands inside the measured frames.
    stamps = static_cast<long long *>(std::malloc((framesWanted + 1) * sizeof(long long)));
    if (stamps) std::memset(stamps, 0, (framesWanted + 1) * sizeof(long long));
    std::signal(SIGUSR1, arm);
}

// A run cut short still leaves what it recorded (when the process exits normally).
__attribute__((destructor)) void unload() {
    if (armed) writeFigures();
}

} // namespace

extern "C" int SDL_Flip(SDL_Surface *surface) {
    if (!realFlip) realFlip = reinterpret_cast<FlipFunction>(dlsym(RTLD_NEXT, "SDL_Flip"));
    stamp();
    return realFlip ? realFlip(surface) : -1;
}

extern "C" int SDL_Init(uint32_t flags) {
    return timed<0, int>(flags);
}

extern "C" void *SDL_SetVideoMode(int width, int height, int bits, uint32_t flags) {
    return timed<1, void *>(width, height, bits, flags);
}

extern "C" int Mix_OpenAudio(int frequency, uint16_t format, int channels, int chunkSize) {
    return timed<2, int>(frequency, format, channels, chunkSize);
}

extern "C" int TTF_Init() {
    return timed<3, int>();
}

extern "C" void *TTF_OpenFont(const char *file, int points) {
    return timed<4, void *>(file, points);
}

extern "C" void *SDL_LoadBMP_RW(void *source, int close) {
    return timed<5, void *>(source, close);
}

extern "C" void *Mix_LoadWAV_RW(void *source, int close) {
    return timed<6, void *>(source, close);
}
