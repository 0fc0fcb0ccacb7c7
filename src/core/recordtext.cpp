/*
 * Turns a recording's text into a Recording, writes the lines of one, and words the differences
 * between two final states. parseRecording walks the text and hands each complete line to a
 * Reader, which checks it and fills the Recording, or sets the problem text and ends the parse.
 * Items are checked and counted but not stored: only the byte range of the frame lines is kept,
 * and takeFrameInput reads them again from the same text during a replay. That second reading
 * leans on the checks of the first and does not repeat them.
 */
#include "core/recordtext.h"

#include "core/screentable.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// The words of one line, split at single spaces; at most most words, the rest left in the
// last, so that a line costs at most that many.
size_t splitWords(std::string_view line, std::string_view *words, size_t most) {
    // An empty line still gives one empty word, and two spaces in a row give an empty word between
    // them. Callers pass one more than the words they want: with most 7, a header of eight words
    // counts as 7 instead of 6 and is refused.
    size_t count = 0, at = 0;
    while (count < most) {
        size_t space = count + 1 == most ? std::string_view::npos : line.find(' ', at);
        if (space == std::string_view::npos) space = line.size();
        words[count++] = line.substr(at, space - at);
        if (space == line.size()) break;
        at = space + 1;
    }
    return count;
}

// A whole number of at most 10 digits, no sign, no more than most.
bool readNumber(std::string_view word, int64_t most, int64_t &value) {
    // Ten digits reach at most 9999999999, which fits int64_t, so the sum cannot overflow before
    // it is held against most.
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
        // Sixteen digits of four bits fill the 64 bits exactly, so no shift pushes a digit out.
        value = value << 4 | uint64_t(digit);
    }
    return true;
}

// One item, +B, -B or !B with B a button; false for anything else.
bool readItem(std::string_view item, TakenInput &input, int64_t &button) {
    if (item.empty()) return false;
    const char *sign = std::find(std::begin(inputSigns), std::end(inputSigns), item[0]);
    if (sign == std::end(inputSigns)) return false;
    // The sign's place in inputSigns is the number of its InputKind, '!' at index 2 being Press,
    // so the two must keep the same order.
    input.kind = InputKind(sign - inputSigns);
    if (!readNumber(item.substr(1), 0xFFFFFFFF, button)) return false;
    // The cast keeps the low 8 bits, so 256 would become button 0. The full number goes back in
    // button, and that is the one to hold against buttonCount.
    input.button = uint8_t(button);
    return true;
}

// Quoted for a message, and cut short when long.
std::string quoted(std::string_view word) {
    std::string shown(word.substr(0, 20));
    for (char &c : shown)
        if (c < ' ' || c > '~') c = '?';
    return "'" + shown + (word.size() > 20 ? "...'" : "'");
}

// Checks one line at a time and writes what it read into recording. A method that returns false
// has set problem, and may leave recording partly filled.
struct Reader {
    Recording &recording;
    std::string &problem;
    int64_t frameInputs = 0; // items so far in the frame of the last frame line

    bool fail(std::string what) {
        problem = std::move(what);
        return false;
    }

    bool header(std::string_view line) {
        RecordingHeader header;
        if (!parseHeaderLine(line, header, problem)) return false;
        // The format kept here decides later whether closing expects a checksum.
        recording.format = header.format;
        recording.seed = header.seed;
        recording.gameVersion = std::move(header.gameVersion);
        return true;
    }

    // Takes one frame line. A number may repeat, for a frame spread over several lines, or skip
    // ahead over frames without input, but not go back.
    bool frame(std::string_view line) {
        size_t space = line.find(' ');
        std::string_view number = line.substr(0, space);
        int64_t frame = 0;
        if (!readNumber(number, 0xFFFFFFFF, frame) || frame < 1)
            return fail("frame number " + quoted(number) + " is not from 1 to " +
                        std::to_string(mostFrames));
        if (frame > mostFrames) return fail(tooManyFramesProblem());
        if (frame < recording.frames)
            return fail("frame " + std::to_string(frame) + " comes after frame " +
                        std::to_string(recording.frames));
        if (space == std::string_view::npos)
            return fail("frame " + std::to_string(frame) + " without input");
        // recording.frames still holds the previous line's frame here, so the count restarts for a
        // new frame and runs on over continued lines: 40 items on one line and 30 on the next with
        // the same number fail at the 65th.
        if (frame != recording.frames) frameInputs = 0;
        for (size_t at = space + 1;;) {
            size_t next = line.find(' ', at);
            // For the last item next is npos, and substr cuts the huge length down to the end of
            // the line. A trailing or doubled space gives an empty item, which readItem refuses.
            std::string_view item = line.substr(at, next - at);
            TakenInput input{};
            int64_t button = 0;
            if (!readItem(item, input, button))
                return fail("unreadable input " + quoted(item) + ", want +B, -B or !B");
            if (button >= buttonCount)
                return fail("unknown button " + std::to_string(button) + " (buttons are 0 to " +
                            std::to_string(buttonCount - 1) + ")");
            if (++frameInputs > mostInputsInFrame) return fail(tooManyInputsProblem(frame));
            recording.inputs++;
            if (next == std::string_view::npos) break;
            at = next + 1;
        }
        recording.frames = frame;
        return true;
    }

    bool closing(std::string_view line) {
        // One slot more than the 21 words of the longer form, so that an extra word shows in the
        // count.
        std::string_view w[22];
        size_t count = splitWords(line, w, 22);
        FinalState &end = recording.end;
        int64_t frames = 0, level = 0, lives = 0, score = 0, volume = 0;
        int screen = -1;
        for (int s = 0; s < screenCount && count > 4; s++)
            if (w[4] == screenNames[s]) screen = s;
        // Format 1 ends at the high scores; later formats add the checksum.
        const bool summed = recording.format >= 2;
        // The count is tested first, so the words looked at after it were all filled in by
        // splitWords.
        if (count != (summed ? 21u : 19u) || w[1] != "frames" ||
            !readNumber(w[2], 0xFFFFFFFF, frames) || w[3] != "screen" || screen < 0 ||
            w[5] != "level" || !readNumber(w[6], INT32_MAX, level) || w[7] != "lives" ||
            !readNumber(w[8], INT32_MAX, lives) || w[9] != "score" ||
            !readNumber(w[10], INT32_MAX, score) || w[11] != "volume" ||
            !readNumber(w[12], INT32_MAX, volume) || w[13] != "highscores" ||
            (summed && w[19] != "checksum"))
            return fail("malformed closing line, want: " + std::string(closingWord) +
                        " frames N screen W level L lives V score S volume U highscores A B C D E" +
                        (summed ? " checksum C" : ""));
        if (frames > mostFrames) return fail(tooManyFramesProblem());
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
        // The closing count may lie past the last frame with input: with input last taken in frame
        // 90 and a count of 120, a replay still runs frames 91 to 120, with nothing pressed or let
        // go in them.
        recording.frames = frames;
        recording.closed = true;
        return true;
    }
};

} // namespace

bool parseHeaderLine(std::string_view line, RecordingHeader &header, std::string &problem) {
    auto fail = [&](std::string what) {
        problem = std::move(what);
        return false;
    };
    std::string_view w[7];
    size_t count = splitWords(line, w, 7);
    if (w[0] != "skyscree-recording") return fail("not a SKYSCREE recording: no header line");
    int64_t format = 0, seed = 0;
    // The shape is checked before the format number, so a line of a higher format is reported as
    // newer only if it keeps these six words.
    if (count != 6 || !readNumber(w[1], 0x7FFFFFFF, format) || w[2] != "seed" ||
        !readNumber(w[3], 0xFFFFFFFF, seed) || w[4] != "version" || w[5].empty() ||
        w[5].size() > 32)
        return fail("malformed header, want: skyscree-recording " +
                    std::to_string(recordingFormat) + " seed N version V");
    if (format > recordingFormat)
        return fail("format version " + std::to_string(format) +
                    " is newer than this game reads (" + std::to_string(recordingFormat) + ")");
    if (format < 1) return fail("format version 0 does not exist");
    header = {int32_t(format), uint32_t(seed), std::string(w[5])};
    return true;
}

std::string tooLargeProblem() {
    // The shift turns bytes into MiB: 16777216 gives 16.
    return "larger than " + std::to_string(largestRecording >> 20) +
           " MiB, more than any game records";
}

std::string tooManyInputsProblem(int64_t frame) {
    return "more than " + std::to_string(mostInputsInFrame) + " inputs in frame " +
           std::to_string(frame) + ", more than any game takes";
}

std::string tooManyFramesProblem() {
    return "more than " + std::to_string(mostFrames) + " frames, " + std::to_string(mostHours) +
           " hours of play";
}

std::string lineTooLongProblem() {
    return "line longer than " + std::to_string(longestLine) + " bytes";
}

bool parseRecording(std::string_view text, Recording &recording, int64_t &badLine,
                    std::string &problem) {
    recording = Recording{};
    Reader reader{recording, problem};
    badLine = 1;
    if (text.size() > largestRecording) return reader.fail(tooLargeProblem());
    if (text.empty()) return reader.fail("empty file, no header line");
    size_t at = 0;
    for (int64_t number = 1; at < text.size(); number++) {
        badLine = number;
        size_t end = text.find('\n', at);
        // A last line without its line break was cut short in the writing: it is left out.
        if (end == std::string_view::npos && text.size() - at <= longestLine) break;
        // Also reached without a line break when more than longestLine bytes remain: such a tail
        // is refused, where a shorter one is dropped.
        if (end == std::string_view::npos || end - at > longestLine)
            return reader.fail(lineTooLongProblem());
        std::string_view line = text.substr(at, end - at);
        if (recording.closed) return reader.fail("text after the closing line");
        // The first line is read as the header whatever it holds. The space after the word is
        // required, so a line starting with "ending" goes to frame and fails there as a number.
        bool closing = number > 1 && line.starts_with(closingWord) &&
                       line.substr(closingWord.size()).starts_with(' ');
        bool good = number == 1 ? reader.header(line)
                    : closing   ? reader.closing(line)
                                : reader.frame(line);
        if (!good) return false;
        if (number == 1) recording.inputFrom = end + 1;
        // The header line sets this too, so a recording without frame lines gets an empty range,
        // with inputFrom equal to inputTo.
        if (!closing) recording.inputTo = end + 1;
        recording.lines = number;
        at = end + 1;
    }
    // Reached when the text's single line has no line break.
    if (recording.lines == 0) return reader.fail("no complete header line");
    return true;
}

void takeFrameInput(std::string_view text, const Recording &recording, InputCursor &cursor,
                    int64_t frame, std::vector<TakenInput> &input) {
    // nextFrame also tells what stands at cursor.at: 0 before the first call, -1 when a line's
    // number is still to be read, otherwise the frame whose items begin there.
    if (cursor.nextFrame == 0) {
        cursor.at = recording.inputFrom;
        cursor.nextFrame = -1;
    }
    // The lines were checked by parseRecording: each is a frame number and its items.
    while (cursor.at < recording.inputTo) {
        if (cursor.nextFrame < 0) {
            size_t space = text.find(' ', cursor.at);
            readNumber(text.substr(cursor.at, space - cursor.at), mostFrames, cursor.nextFrame);
            cursor.at = space + 1;
        }
        // The line waits, its number already read, until its frame comes. With lines for frames 3
        // and 7, calls 1 and 2 add nothing, call 3 takes the first line and reads the 7, and calls
        // 4 to 6 return here. A caller that skipped frame 7 would get no input from then on.
        if (cursor.nextFrame != frame) return;
        size_t end = text.find('\n', cursor.at);
        std::string_view line = text.substr(cursor.at, end - cursor.at);
        for (size_t at = 0;;) {
            size_t next = line.find(' ', at);
            TakenInput item{};
            int64_t button = 0;
            readItem(line.substr(at, next - at), item, button);
            input.push_back(item);
            if (next == std::string_view::npos) break;
            at = next + 1;
        }
        cursor.at = end + 1;
        // The loop goes on to the next line, which may continue the same frame.
        cursor.nextFrame = -1;
    }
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
    compare("frames", replayed.frames, recorded.frames);
    // The numbers are compared; the names serve the message alone.
    compare("screen", replayed.screen, recorded.screen, screenName(replayed.screen),
            screenName(recorded.screen));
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
    // A replayed state without a checksum differs from a recorded one that has it, and is shown as
    // "none".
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

std::string versionNote(std::string_view recorded, std::string_view current) {
    if (recorded == current) return "";
    return "recorded by version " + std::string(recorded) + ", this is " + std::string(current) +
           "; ";
}

const char *screenName(int32_t screen) {
    return screen >= 0 && screen < screenCount ? screenNames[screen] : "?";
}

// For parseHeaderLine to read the line back, gameVersion must be 1 to 32 bytes without a space or
// line break.
std::string headerLine(uint32_t seed, std::string_view gameVersion) {
    return "skyscree-recording " + std::to_string(recordingFormat) + " seed " +
           std::to_string(seed) + " version " + std::string(gameVersion) + "\n";
}

std::string closingLine(int64_t frames, const FinalState &state) {
    char line[longestClosingLine];
    // A string_view need not end in a null byte, so its length is passed along through %.*s. A
    // screen number outside the table is written with the intro's name, since the reader refuses a
    // name it does not know.
    int length =
        std::snprintf(line, sizeof line,
                      "%.*s frames %lld screen %s level %d lives %d score %d volume %d highscores",
                      int(closingWord.size()), closingWord.data(), static_cast<long long>(frames),
                      state.screen >= 0 && state.screen < screenCount ? screenNames[state.screen]
                                                                      : screenNames[Intro],
                      state.level, state.lives, state.score, state.volume);
    std::string text(line, size_t(length));
    // The reader wants exactly five entries, so a table of another size makes a line it refuses.
    for (int32_t entry : state.highScores) text += " " + std::to_string(entry);
    // text holds its own copy by now, so the buffer can be used again. A missing checksum is
    // written as sixteen zeros.
    std::snprintf(line, sizeof line, " checksum %016llx\n",
                  static_cast<unsigned long long>(state.checksum.value_or(0)));
    return text + line;
}

void addFrameItem(std::string &lines, int64_t frame, const TakenInput &input) {
    // The search starts before the final line break, to find the one that ends the line above.
    // Without one, npos + 1 wraps to 0, the start of the text.
    size_t lineStart = lines.empty() ? 0 : lines.rfind('\n', lines.size() - 2) + 1;
    if (lines.empty() || lines.size() - 1 - lineStart > lineBreakAt) {
        lines += std::to_string(frame);
    } else {
        // Taking off the line break reopens the line: "7 +8" followed by a press of 8 becomes "7
        // +8 !8". A line of up to 200 bytes grows by at most 5, which stays far below longestLine.
        lines.pop_back();
    }
    lines += ' ';
    lines += inputSigns[int(input.kind)];
    lines += std::to_string(input.button);
    lines += '\n';
}
