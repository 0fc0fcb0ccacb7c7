#include "platform/recording.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef __EMSCRIPTEN__
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char *screenNames[] = {"intro", "menu", "play", "pause"};
constexpr size_t longestLine = 4096;       // bytes, a line of a file being read
constexpr size_t lineBreakAt = 200;        // bytes after which a frame goes on on a new line
constexpr int64_t mostFrames = 0x7FFFFFFF; // about a year of play at 62 frames a second
constexpr auto flushEvery = std::chrono::seconds(1);

// ---- Writing ------------------------------------------------------------------------------

constexpr char itemSigns[] = {'+', '-', '!'}; // an item's sign, by InputKind

std::string recordPath;         // the file being recorded, for messages
int recordFd = -1;              // the recording being written, or -1
bool recordFailed = false;      // the recording stopped at a failure; the file replays up to it
int64_t framesEnded = 0;        // frames of the recording or replay ended so far
std::string pendingLine;        // the current frame's line, moved to unwritten when it ends
std::string unwritten;          // complete lines not yet handed to the file
int64_t fileSize = 0;           // bytes handed to the file, complete lines all
Clock::time_point lastWriteOut; // when the file was last written out

void stopRecording(const char *what, int error);

#ifdef __EMSCRIPTEN__
// The browser has no threads, and its files live in memory, where a sync costs nothing.
void startSyncing() {}
int stopSyncing() {
    return 0;
}
int syncFailure() {
    return 0;
}
void askForSync() {
    if (fdatasync(recordFd) != 0) stopRecording("cannot write out to the disk", errno);
}
#else
// The sync to the disk runs on a thread of its own, so that a slow disk does not hold up
// the frame in which a second ends. It shares with the game only what is below, and the
// file, which the game writes at the end of the file while it is synced.
struct Syncer {
    std::thread thread;
    std::mutex lock;
    std::condition_variable wanted;
    bool due = false;  // a sync was asked for and has not begun
    bool done = false; // the thread is to end
    int error = 0;     // errno of a failed sync; the thread then ends
};
Syncer *syncer = nullptr; // never destroyed at exit, where its thread may still wait

void syncLoop() {
    std::unique_lock hold(syncer->lock);
    for (;;) {
        syncer->wanted.wait(hold, [] { return syncer->due || syncer->done; });
        if (syncer->done) return;
        syncer->due = false;
        hold.unlock();
        int error = fdatasync(recordFd) == 0 ? 0 : errno;
        hold.lock();
        if (error) {
            syncer->error = error;
            return;
        }
    }
}

void startSyncing() {
    syncer = new Syncer;
    syncer->thread = std::thread(syncLoop);
}

// Ends the thread once a sync under way is over; the errno of a sync that failed, or 0.
int stopSyncing() {
    if (!syncer) return 0;
    {
        std::lock_guard hold(syncer->lock);
        syncer->done = true;
    }
    syncer->wanted.notify_one();
    syncer->thread.join();
    int error = syncer->error;
    delete syncer;
    syncer = nullptr;
    return error;
}

int syncFailure() {
    if (!syncer) return 0;
    std::lock_guard hold(syncer->lock);
    return syncer->error;
}

void askForSync() {
    {
        std::lock_guard hold(syncer->lock);
        syncer->due = true;
    }
    syncer->wanted.notify_one();
}
#endif

// Hands the complete lines to the file. False on a failure, with errno set and fileSize
// counting only the complete lines that went out.
bool writeLines() {
    size_t done = 0;
    while (done < unwritten.size()) {
        ssize_t n = write(recordFd, unwritten.data() + done, unwritten.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int error = n < 0 ? errno : EIO;
            size_t lineEnd = done == 0 ? std::string::npos : unwritten.rfind('\n', done - 1);
            fileSize += int64_t(lineEnd == std::string::npos ? 0 : lineEnd + 1);
            errno = error;
            return false;
        }
        done += size_t(n);
    }
    fileSize += int64_t(done);
    unwritten.clear();
    return true;
}

// One line on standard error naming the file and the cause; the file is cut back to its
// last complete line (if that fails too, the reader leaves the part line out) and closed.
// The game goes on without recording.
void stopRecording(const char *what, int error) {
    std::fprintf(stderr, "skyscree: %s: recording stopped: %s: %s\n", recordPath.c_str(), what,
                 std::strerror(error));
    stopSyncing();
    [[maybe_unused]] int cut = ftruncate(recordFd, fileSize);
    close(recordFd);
    recordFd = -1;
    recordFailed = true;
    unwritten.clear();
    pendingLine.clear();
}

// Out to the file system, and a sync to the disk asked for, so that a crash or a power cut
// loses at most the last second or so.
void writeOut() {
    lastWriteOut = Clock::now();
    if (int error = syncFailure()) return stopRecording("cannot write out to the disk", error);
    if (!writeLines()) return stopRecording("cannot write", errno);
    askForSync();
}

void endLine() {
    pendingLine += '\n';
    unwritten += pendingLine;
    pendingLine.clear();
}

void addItem(char sign, int button) {
    if (pendingLine.size() > lineBreakAt) endLine();
    if (pendingLine.empty()) pendingLine = std::to_string(framesEnded + 1);
    pendingLine += ' ';
    pendingLine += sign;
    pendingLine += std::to_string(button);
}

// The folder that holds path, synced so that the new file's name is on the disk too. A
// file system that cannot sync a folder (EINVAL) has nothing more to do.
bool syncFolderOf(const char *path) {
    std::string folder = path;
    size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool synced = fsync(fd) == 0 || errno == EINVAL;
    int error = errno;
    close(fd);
    errno = error;
    return synced;
}

// ---- Reading ------------------------------------------------------------------------------

// The words of one line, split at single spaces.
std::vector<std::string_view> wordsOf(std::string_view line) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at <= line.size()) {
        size_t space = line.find(' ', at);
        if (space == std::string_view::npos) space = line.size();
        words.push_back(line.substr(at, space - at));
        at = space + 1;
    }
    return words;
}

// A whole number of at most 10 digits, no sign, no more than most.
bool readNumber(std::string_view word, int64_t most, int64_t &value) {
    if (word.empty() || word.size() > 10) return false;
    value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value <= most;
}

// Exactly 16 lowercase hex digits, as the recorder writes a checksum.
bool readChecksum(std::string_view word, uint64_t &value) {
    if (word.size() != 16) return false;
    value = 0;
    for (char c : word) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return false;
        value = value << 4 | uint64_t(digit);
    }
    return true;
}

// Quoted for a message, and cut short when long.
std::string quoted(std::string_view word) {
    std::string shown(word.substr(0, 20));
    for (char &c : shown)
        if (c < ' ' || c > '~') c = '?';
    return "'" + shown + (word.size() > 20 ? "...'" : "'");
}

struct Reader {
    Recording &recording;
    std::string &problem;

    bool fail(std::string what) {
        problem = std::move(what);
        return false;
    }

    bool header(std::string_view line) {
        std::vector<std::string_view> w = wordsOf(line);
        if (w[0] != "skyscree-recording") return fail("not a SKYSCREE recording: no header line");
        int64_t format = 0, seed = 0;
        if (w.size() != 6 || !readNumber(w[1], mostFrames, format) || w[2] != "seed" ||
            !readNumber(w[3], 0xFFFFFFFF, seed) || w[4] != "version" || w[5].empty() ||
            w[5].size() > 32)
            return fail("malformed header, want: skyscree-recording " +
                        std::to_string(recordingFormat) + " seed N version V");
        if (format > recordingFormat)
            return fail("format version " + std::to_string(format) +
                        " is newer than this game reads (" + std::to_string(recordingFormat) + ")");
        if (format < 1) return fail("format version 0 does not exist");
        recording.format = int32_t(format);
        recording.seed = uint32_t(seed);
        recording.gameVersion = w[5];
        return true;
    }

    bool frame(std::string_view line) {
        std::vector<std::string_view> w = wordsOf(line);
        int64_t frame = 0;
        if (!readNumber(w[0], mostFrames, frame) || frame < 1)
            return fail("frame number " + quoted(w[0]) + " is not from 1 to " +
                        std::to_string(mostFrames));
        if (frame < recording.frames)
            return fail("frame " + std::to_string(frame) + " comes after frame " +
                        std::to_string(recording.frames));
        if (w.size() < 2) return fail("frame " + std::to_string(frame) + " without input");
        for (size_t i = 1; i < w.size(); i++) {
            std::string_view item = w[i];
            InputKind kind;
            if (item.starts_with('+'))
                kind = InputKind::Held;
            else if (item.starts_with('-'))
                kind = InputKind::Released;
            else if (item.starts_with('!'))
                kind = InputKind::Press;
            else
                return fail("unreadable input " + quoted(item) + ", want +B, -B or !B");
            int64_t button = 0;
            if (!readNumber(item.substr(1), mostFrames, button))
                return fail("unreadable input " + quoted(item) + ", want +B, -B or !B");
            if (button >= buttonCount)
                return fail("unknown button " + std::to_string(button) + " (buttons are 0 to " +
                            std::to_string(buttonCount - 1) + ")");
            recording.inputs.push_back({int32_t(frame), kind, uint8_t(button)});
        }
        recording.frames = frame;
        return true;
    }

    bool closing(std::string_view line) {
        std::vector<std::string_view> w = wordsOf(line);
        FinalState &end = recording.end;
        int64_t frames = 0, level = 0, lives = 0, score = 0, volume = 0;
        int screen = -1;
        for (int s = 0; s < 4 && w.size() > 4; s++)
            if (w[4] == screenNames[s]) screen = s;
        // Format 1 ends at the high scores; later formats add the checksum.
        const bool summed = recording.format >= 2;
        if (w.size() != (summed ? 21u : 19u) || w[1] != "frames" ||
            !readNumber(w[2], mostFrames, frames) || w[3] != "screen" || screen < 0 ||
            w[5] != "level" || !readNumber(w[6], INT32_MAX, level) || w[7] != "lives" ||
            !readNumber(w[8], INT32_MAX, lives) || w[9] != "score" ||
            !readNumber(w[10], INT32_MAX, score) || w[11] != "volume" ||
            !readNumber(w[12], INT32_MAX, volume) || w[13] != "highscores" ||
            (summed && w[19] != "checksum"))
            return fail(std::string("malformed closing line, want: end frames N screen W level L "
                                    "lives V score S volume U highscores A B C D E") +
                        (summed ? " checksum C" : ""));
        if (frames < recording.frames)
            return fail("the closing line counts " + std::to_string(frames) +
                        " frames, but input was taken in frame " +
                        std::to_string(recording.frames));
        end = FinalState{};
        end.frames = frames;
        end.screen = screen;
        end.level = int32_t(level);
        end.lives = int32_t(lives);
        end.score = int32_t(score);
        end.volume = int32_t(volume);
        for (size_t i = 14; i < 19; i++) {
            int64_t entry = 0;
            if (!readNumber(w[i], INT32_MAX, entry))
                return fail("high score " + quoted(w[i]) + " is not a number from 0 to " +
                            std::to_string(INT32_MAX));
            end.highScores.push_back(int32_t(entry));
        }
        if (summed) {
            uint64_t checksum = 0;
            if (!readChecksum(w[20], checksum))
                return fail("checksum " + quoted(w[20]) + " is not 16 lowercase hex digits");
            end.checksum = checksum;
        }
        recording.frames = frames;
        recording.closed = true;
        return true;
    }
};

} // namespace

bool parseRecording(std::string_view text, Recording &recording, int64_t &badLine,
                    std::string &problem) {
    recording = Recording{};
    Reader reader{recording, problem};
    badLine = 1;
    if (text.empty()) return reader.fail("empty file, no header line");
    size_t at = 0;
    for (int64_t number = 1; at < text.size(); number++) {
        badLine = number;
        size_t end = text.find('\n', at);
        // A last line without its line break was cut short in the writing: it is left out.
        if (end == std::string_view::npos && text.size() - at <= longestLine) break;
        if (end == std::string_view::npos || end - at > longestLine)
            return reader.fail("line longer than " + std::to_string(longestLine) + " bytes");
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (recording.closed) return reader.fail("text after the closing line");
        bool good = number == 1                ? reader.header(line)
                    : line.starts_with("end ") ? reader.closing(line)
                                               : reader.frame(line);
        if (!good) return false;
        recording.lines = number;
    }
    if (recording.lines == 0) return reader.fail("no complete header line");
    return true;
}

std::string describeDifference(const FinalState &replayed, const FinalState &recorded) {
    std::string differences;
    auto compare = [&](const char *what, int64_t now, int64_t then, const char *nowName = nullptr,
                       const char *thenName = nullptr) {
        if (now == then) return;
        if (!differences.empty()) differences += ", ";
        differences += std::string(what) + " " + (nowName ? nowName : std::to_string(now)) +
                       " (recorded " + (thenName ? thenName : std::to_string(then)) + ")";
    };
    auto nameOf = [](int32_t screen) {
        return screen >= 0 && screen < 4 ? screenNames[screen] : "?";
    };
    compare("frames", replayed.frames, recorded.frames);
    compare("screen", replayed.screen, recorded.screen, nameOf(replayed.screen),
            nameOf(recorded.screen));
    compare("level", replayed.level, recorded.level);
    compare("lives", replayed.lives, recorded.lives);
    compare("score", replayed.score, recorded.score);
    compare("volume", replayed.volume, recorded.volume);
    if (replayed.highScores != recorded.highScores) {
        auto list = [](const std::vector<int32_t> &table) {
            std::string text;
            for (int32_t entry : table) text += (text.empty() ? "" : " ") + std::to_string(entry);
            return text;
        };
        if (!differences.empty()) differences += ", ";
        differences += "highscores " + list(replayed.highScores) + " (recorded " +
                       list(recorded.highScores) + ")";
    }
    if (recorded.checksum && replayed.checksum != recorded.checksum) {
        auto hex = [](std::optional<uint64_t> checksum) {
            char text[20] = "none";
            if (checksum)
                std::snprintf(text, sizeof text, "%016llx",
                              static_cast<unsigned long long>(*checksum));
            return std::string(text);
        };
        if (!differences.empty()) differences += ", ";
        differences += "play state checksum " + hex(replayed.checksum) + " (recorded " +
                       hex(recorded.checksum) + ")";
    }
    return differences;
}

bool recordingPathFree(const char *path, std::string &problem) {
    struct stat status;
    if (lstat(path, &status) == 0) {
        problem = "the file exists, and a recording never overwrites one";
        return false;
    }
    if (errno == ENOENT) return true;
    problem = std::strerror(errno);
    return false;
}

bool startRecording(const char *path, uint32_t seed, const char *gameVersion,
                    std::string &problem) {
    // Never over an existing file, nor through a link to one.
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        problem = errno == EEXIST ? "the file exists, and a recording never overwrites one"
                                  : std::strerror(errno);
        return false;
    }
    recordFd = fd;
    recordPath = path;
    recordFailed = false;
    framesEnded = 0;
    fileSize = 0;
    pendingLine.clear();
    unwritten = "skyscree-recording " + std::to_string(recordingFormat) + " seed " +
                std::to_string(seed) + " version " + gameVersion + "\n";
    const char *failed = !writeLines()         ? "cannot write"
                         : fdatasync(fd) != 0  ? "cannot write out to the disk"
                         : !syncFolderOf(path) ? "cannot sync its folder"
                                               : nullptr;
    if (failed) {
        problem = std::string(failed) + ": " + std::strerror(errno);
        close(fd);
        unlink(path);
        recordFd = -1;
        unwritten.clear();
        return false;
    }
    lastWriteOut = Clock::now();
    startSyncing();
    return true;
}

std::string closingLine(const FinalState &state) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "end frames %lld screen %s level %d lives %d score %d volume %d highscores",
                  static_cast<long long>(framesEnded),
                  state.screen >= 0 && state.screen < 4 ? screenNames[state.screen] : "intro",
                  state.level, state.lives, state.score, state.volume);
    std::string text = line;
    for (int32_t entry : state.highScores) text += " " + std::to_string(entry);
    std::snprintf(line, sizeof line, " checksum %016llx\n",
                  static_cast<unsigned long long>(state.checksum.value_or(0)));
    return text + line;
}

bool finishRecording(const FinalState &state) {
    if (recordFd < 0) return !recordFailed;
    unwritten += closingLine(state);
    // The last sync asked for is waited for, then this one runs here.
    if (int error = stopSyncing()) {
        stopRecording("cannot write out to the disk", error);
    } else if (!writeLines()) {
        stopRecording("cannot write", errno);
    } else if (fdatasync(recordFd) != 0) {
        stopRecording("cannot write out to the disk", errno);
    } else {
        if (close(recordFd) != 0) {
            std::fprintf(stderr, "skyscree: %s: recording stopped at its end: cannot close: %s\n",
                         recordPath.c_str(), std::strerror(errno));
            recordFailed = true;
        }
        recordFd = -1;
    }
    return !recordFailed;
}

void endInputFrame(const std::vector<TakenInput> &taken) {
    if (recordFd >= 0) {
        for (const TakenInput &input : taken) addItem(itemSigns[int(input.kind)], input.button);
        if (!pendingLine.empty()) endLine();
        if (Clock::now() - lastWriteOut >= flushEvery) writeOut();
    }
    framesEnded++;
}

void flushRecording() {
    if (recordFd >= 0 && !writeLines()) stopRecording("cannot write", errno);
}

int64_t inputFrames() {
    return framesEnded;
}
