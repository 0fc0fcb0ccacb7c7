/*
 * Turns a finished Check into the text the program prints, one plain line or one JSON object, and
 * into its exit status; it also writes the rules table as JSON. Nothing here replays anything or
 * keeps state between calls: each function builds and returns a string without its line break,
 * which the caller adds. Free text bound for JSON goes through jsonString, which steps over the
 * text with utf8Length, so odd bytes cannot break the object. A file that could not be read
 * becomes a Check too, so it is reported the same way as the others.
 */
#include "verify/check.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <iterator>

namespace {

// No default case, so a compiler that warns about unhandled enumerators points here when a verdict
// is added.
const char *verdictName(Verdict verdict) {
    switch (verdict) {
    case Verdict::Matches:
        return "matches";
    case Verdict::Differs:
        return "differs";
    case Verdict::CutShort:
        return "cut short";
    case Verdict::TooLong:
        return "too long";
    case Verdict::NotARecording:
        break;
    }
    return "not a recording";
}

// Always 16 digits, padded with zeros: 255 gives 00000000000000ff. With the terminator that is 17
// of the 20 bytes.
std::string hex(uint64_t value) {
    char text[20];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

// Length of the UTF-8 sequence at text[at], or 0 when it is not a valid one.
size_t utf8Length(std::string_view text, size_t at) {
    // char may be signed, and a byte such as 0xE2 would then compare as negative; the cast keeps
    // the range tests below right.
    const auto byte = [&](size_t i) { return uint8_t(text[i]); };
    const uint8_t lead = byte(at);
    // Continuation bytes (0x80 to 0xBF) cannot lead, 0xC0 and 0xC1 could only start overlong
    // forms, and from 0xF5 on the value would pass U+10FFFF: all give 0.
    size_t length = lead < 0x80                    ? 1
                    : lead >= 0xC2 && lead <= 0xDF ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    // Must come before the loop, which reads up to text[at + length - 1]. The caller keeps at
    // below text.size(), since the lead byte is read first.
    if (length == 0 || at + length > text.size()) return 0;
    for (size_t i = 1; i < length; i++)
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    // No overlong forms, no surrogates, nothing past U+10FFFF.
    if (length == 3 &&
        ((lead == 0xE0 && byte(at + 1) < 0xA0) || (lead == 0xED && byte(at + 1) > 0x9F)))
        return 0;
    // For example F4 90 80 80 would decode to U+110000, one past the last code point.
    if (length == 4 &&
        ((lead == 0xF0 && byte(at + 1) < 0x90) || (lead == 0xF4 && byte(at + 1) > 0x8F)))
        return 0;
    return length;
}

// A JSON string: quotes, backslashes and control characters escaped, and any byte that is
// not part of valid UTF-8 (a file name may hold anything) replaced by U+FFFD.
std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (size_t at = 0; at < text.size();) {
        const char c = text[at];
        const size_t length = utf8Length(text, at);
        // Only one byte is skipped, so reading picks up again at the next valid character: the
        // bytes E2 82 41 give two replacements and then A.
        if (length == 0) {
            out += "\\ufffd";
            at++;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
            at++;
        } else if (uint8_t(c) < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(uint8_t(c)));
            out += escaped;
            at++;
        } else {
            // The whole sequence is copied at once, because its continuation bytes would count as
            // invalid if looked at alone.
            out.append(text.substr(at, length));
            at += length;
        }
    }
    return out + "\"";
}

// A file name for the plain line, which must stay one line: control characters become '?'.
std::string plainName(std::string_view file) {
    std::string shown(file);
    // Bytes from 0x80 up are left alone, so names in UTF-8 stay readable.
    for (char &c : shown)
        if (uint8_t(c) < 0x20 || c == 0x7F) c = '?';
    return shown;
}

} // namespace

int statusOf(Verdict verdict) {
    // The numbers grow with how bad the verdict is, which lets main keep the worst of several
    // files with std::max. TooLong counts as 2 as well.
    return verdict == Verdict::Matches ? 0 : verdict == Verdict::Differs ? 1 : 2;
}

std::string plainLine(const Check &check) {
    std::string line = plainName(check.file) + ": " + verdictName(check.verdict);
    // checkRecording gives no reason for these two verdicts, so the line would end in an empty
    // one.
    if (check.verdict != Verdict::Matches && check.verdict != Verdict::CutShort)
        line += ": " + check.why;
    // Neither verdict comes with a replay, so there is no end state or game to tell.
    if (check.verdict == Verdict::NotARecording || check.verdict == Verdict::TooLong) return line;
    const FinalState &end = check.end;
    line += ", " + std::to_string(end.frames) + " frames, screen " + std::to_string(end.screen) +
            ", level " + std::to_string(end.level) + ", lives " + std::to_string(end.lives) +
            ", score " + std::to_string(end.score) + ", checksum " + hex(end.checksum.value_or(0));
    for (const GameOver &game : check.games)
        line += "; game over at frame " + std::to_string(game.end.frame) + ": score " +
                std::to_string(game.end.score) + ", level " + std::to_string(game.end.level);
    return line;
}

std::string jsonLine(const Check &check) {
    std::string line = "{\"file\": " + jsonString(check.file) +
                       ", \"verdict\": " + jsonString(verdictName(check.verdict));
    if (check.verdict != Verdict::Matches && check.verdict != Verdict::CutShort)
        line += ", \"why\": " + jsonString(check.why);
    // Does not depend on the verdict: a text that goes wrong after its header is not a recording,
    // yet its format, seed and version are still reported.
    if (check.headerRead)
        line += ", \"format\": " + std::to_string(check.format) +
                ", \"seed\": " + std::to_string(check.seed) +
                ", \"version\": " + jsonString(check.version);
    // A reader of the JSON finds these fields only for matches, differs and cut short.
    if (check.verdict != Verdict::NotARecording && check.verdict != Verdict::TooLong) {
        const FinalState &end = check.end;
        line += ", \"frames\": " + std::to_string(end.frames) +
                ", \"screen\": " + std::to_string(end.screen) +
                ", \"level\": " + std::to_string(end.level) +
                ", \"lives\": " + std::to_string(end.lives) +
                ", \"score\": " + std::to_string(end.score) + ", \"checksum\": \"" +
                hex(end.checksum.value_or(0)) + "\"" +
                ", \"outside\": {\"longest\": " + std::to_string(check.outside.longest) +
                ", \"total\": " + std::to_string(check.outside.total) + "}";
    }
    // Present for every verdict, as an empty list when no game ended. The key is hex digits, so it
    // needs no escaping.
    line += ", \"games\": [";
    for (size_t i = 0; i < check.games.size(); i++) {
        const GameOver &game = check.games[i];
        line += std::string(i ? ", " : "") + "{\"frame\": " + std::to_string(game.end.frame) +
                ", \"score\": " + std::to_string(game.end.score) +
                ", \"level\": " + std::to_string(game.end.level) +
                ", \"start\": " + std::to_string(game.start) + ", \"key\": \"" + game.key + "\"}";
    }
    return line + "]}";
}

bool replaysVersion(std::string_view gameVersion) {
    // The version is first turned into its rules number, so several game versions with the same
    // rules share one answer.
    const int32_t rules = rulesOf(gameVersion);
    return std::find(std::begin(replayedRules), std::end(replayedRules), rules) !=
           std::end(replayedRules);
}

std::string rulesLine() {
    std::string line = "{\"rules\": " + std::to_string(rulesVersion) + ", \"replayed\": [";
    for (size_t i = 0; i < std::size(replayedRules); i++)
        line += (i ? ", " : "") + std::to_string(replayedRules[i]);
    line += "], \"games\": [";
    for (size_t i = 0; i < std::size(rulesOfGames); i++) {
        const GameRules &row = rulesOfGames[i];
        // The replayed flag is asked of replaysVersion, not stored in the table, so the two cannot
        // disagree.
        line += std::string(i ? ", " : "") + "{\"version\": " + jsonString(row.gameVersion) +
                ", \"rules\": " + std::to_string(row.rules) +
                ", \"replayed\": " + (replaysVersion(row.gameVersion) ? "true" : "false") + "}";
    }
    return line + "]}";
}

Check unreadable(std::string_view file, std::string_view why) {
    Check check;
    check.file = file;
    check.why = "0: " + std::string(why);
    return check;
}
