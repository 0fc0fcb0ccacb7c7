#include "platform/recording.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char *screenNames[] = {"intro", "menu", "play", "pause"};
constexpr size_t longestLine = 4096;       // bytes, a line of a file being read
constexpr size_t lineBreakAt = 200;        // bytes after which a frame goes on on a new line
constexpr int64_t mostFrames = 0x7FFFFFFF; // about a year of play at 62 frames a second
constexpr auto flushEvery = std::chrono::seconds(1);

// ---- Writing ------------------------------------------------------------------------------

constexpr char itemSigns[] = {'+', '-', '!'}; // an item's sign, by InputKind

FILE *recordFile = nullptr;  // the recording being written, or null
int64_t framesEnded = 0;     // frames ended so far
std::string pendingLine;     // the current frame's line, written when the frame ends
Clock::time_point lastFlush; // when the file was last written out

void addItem(char sign, int button) {
    if (pendingLine.size() > lineBreakAt) {
        pendingLine += '\n';
        std::fputs(pendingLine.c_str(), recordFile);
        pendingLine.clear();
    }
    if (pendingLine.empty()) pendingLine = std::to_string(framesEnded + 1);
    pendingLine += ' ';
    pendingLine += sign;
    pendingLine += std::to_string(button);
}

// Out to the file system and on to the disk, so that a crash or a power cut loses at most
// the last second.
void writeOut() {
    std::fflush(recordFile);
    fdatasync(fileno(recordFile));
    lastFlush = Clock::now();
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
            return fail("malformed header, want: skyscree-recording 1 seed N version V");
        if (format > recordingFormat)
            return fail("format version " + std::to_string(format) +
                        " is newer than this game reads (" + std::to_string(recordingFormat) + ")");
        if (format < 1) return fail("format version 0 does not exist");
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
        if (w.size() != 19 || w[1] != "frames" || !readNumber(w[2], mostFrames, frames) ||
            w[3] != "screen" || screen < 0 || w[5] != "level" ||
            !readNumber(w[6], INT32_MAX, level) || w[7] != "lives" ||
            !readNumber(w[8], INT32_MAX, lives) || w[9] != "score" ||
            !readNumber(w[10], INT32_MAX, score) || w[11] != "volume" ||
            !readNumber(w[12], INT32_MAX, volume) || w[13] != "highscores")
            return fail("malformed closing line, want: end frames N screen W level L lives V "
                        "score S volume U highscores A B C D E");
        if (frames < recording.frames)
            return fail("the closing line counts " + std::to_string(frames) +
                        " frames, but input was taken in frame " +
                        std::to_string(recording.frames));
        end = {frames, screen, int32_t(level), int32_t(lives), int32_t(score), int32_t(volume), {}};
        for (size_t i = 14; i < 19; i++) {
            int64_t entry = 0;
            if (!readNumber(w[i], INT32_MAX, entry))
                return fail("high score " + quoted(w[i]) + " is not a number from 0 to " +
                            std::to_string(INT32_MAX));
            end.highScores.push_back(int32_t(entry));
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
    return differences;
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
    recordFile = fdopen(fd, "w");
    framesEnded = 0;
    pendingLine.clear();
    std::fprintf(recordFile, "skyscree-recording %d seed %u version %s\n", recordingFormat, seed,
                 gameVersion);
    writeOut();
    return true;
}

void finishRecording(const FinalState &state) {
    if (!recordFile) return;
    std::fprintf(recordFile,
                 "end frames %lld screen %s level %d lives %d score %d volume %d highscores",
                 static_cast<long long>(framesEnded),
                 state.screen >= 0 && state.screen < 4 ? screenNames[state.screen] : "intro",
                 state.level, state.lives, state.score, state.volume);
    for (int32_t entry : state.highScores) std::fprintf(recordFile, " %d", entry);
    std::fputc('\n', recordFile);
    writeOut();
    std::fclose(recordFile);
    recordFile = nullptr;
}

void endInputFrame(const std::vector<TakenInput> &taken) {
    if (recordFile) {
        for (const TakenInput &input : taken) addItem(itemSigns[int(input.kind)], input.button);
        if (!pendingLine.empty()) {
            pendingLine += '\n';
            std::fputs(pendingLine.c_str(), recordFile);
            pendingLine.clear();
        }
        if (Clock::now() - lastFlush >= flushEvery) writeOut();
    }
    framesEnded++;
}

void flushRecording() {
    if (recordFile) std::fflush(recordFile);
}

int64_t inputFrames() {
    return framesEnded;
}
