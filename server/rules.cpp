/*
 * Turns a submitted recording's text and the checker's JSON lines into typed values, and from
 * these decides whether a run counts, on which board and with which score. readCheckerRules yields
 * the versions that checkableVersions is to hold, and judge refuses reports of other versions, so
 * the list has to be filled before runs are judged. A report read by readCheckerLine goes to judge
 * together with the server's own facts, and extensionRefusal then weighs the resulting Outcome
 * against the same facts. Apart from that one list the functions share no state.
 */
#include "rules.h"

#include "server_limits.h"
#include "tokens.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unicode/utf8.h>

namespace server {
namespace {

// The lines of a recording before its closing line ("end frames ...").
std::string_view playedLines(std::string_view body) {
    // The last match is the closing line. The + 1 keeps the newline before it, so "a\nend frames
    // 5" gives "a\n". Text without a closing line is taken whole.
    std::size_t closing = body.rfind("\n" + std::string(closingWord) + " ");
    return closing == std::string_view::npos ? body : body.substr(0, closing + 1);
}

std::string shortId(const std::string &text) {
    return sha256Hex(text).substr(0, 32);
}

} // namespace

bool isRecordingText(const std::string &body) {
    const auto *bytes = reinterpret_cast<const uint8_t *>(body.data());
    int32_t length = int32_t(body.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        // U8_NEXT moves i past the character itself and sets c negative for malformed UTF-8. An
        // empty body passes.
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return false;
        if (c < 0x20 && c != '\n' && c != '\r' && c != '\t') return false;
        if (c == 0x7f) return false;
    }
    return true;
}

std::optional<RecordingHeader> readHeader(const std::string &body, std::string &problem) {
    RecordingHeader header;
    std::string_view first = std::string_view(body).substr(0, body.find('\n'));
    if (!parseHeaderLine(first, header, problem)) return std::nullopt;
    return header;
}

bool extendsRecording(const std::string &earlier, const std::string &later) {
    std::string_view played = playedLines(earlier);
    // The played part ends in a newline when a closing line was cut off, so a last line "12" is
    // not taken as the beginning of "123". An identical recording also passes.
    return later.size() >= played.size() &&
           std::string_view(later).substr(0, played.size()) == played;
}

std::int64_t framesAllowed(std::int64_t issuedMs, std::int64_t arrivedMs) {
    // Multiplied before dividing, so that the whole-number division loses only a part of a frame.
    // With 2 % slack, 98 seconds since the token allow 100 seconds of frames; an arrival before
    // the issue counts as no time.
    return std::max<std::int64_t>(0, arrivedMs - issuedMs) * 100 /
           (frameMs * (100 - playSlackPercent));
}

TimeVerdict timeVerdict(std::int64_t issuedMs, std::int64_t arrivedMs, std::int64_t frames) {
    // Both limits are inclusive: a recording 100 seconds long is in its box from 98 to 700 seconds
    // after the token was issued.
    if (frames > framesAllowed(issuedMs, arrivedMs)) return TimeVerdict::tooFast;
    if (arrivedMs - issuedMs > frames * frameMs + lateBoxMs) return TimeVerdict::tooSlow;
    return TimeVerdict::inBox;
}

std::vector<std::string> checkableVersions;

bool checkableVersion(const std::string &version) {
    return std::find(checkableVersions.begin(), checkableVersions.end(), version) !=
           checkableVersions.end();
}

std::optional<std::vector<std::string>> readCheckerRules(const std::string &line) {
    // With exceptions off, bad JSON gives a discarded value, which is no object and so fails the
    // next test.
    nlohmann::json json = nlohmann::json::parse(line, nullptr, false);
    if (!json.is_object() || !json.contains("games") || !json["games"].is_array())
        return std::nullopt;
    std::vector<std::string> versions;
    // One malformed entry voids the whole list instead of leaving a version out unnoticed. An
    // entry that is not replayed needs no version.
    try {
        for (const auto &game : json["games"])
            if (game.at("replayed").get<bool>())
                versions.push_back(game.at("version").get<std::string>());
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
    return versions;
}

std::optional<CheckerReport> readCheckerLine(const std::string &line) {
    nlohmann::json json = nlohmann::json::parse(line, nullptr, false);
    if (!json.is_object() || !json.contains("verdict") || !json["verdict"].is_string())
        return std::nullopt;
    try {
        CheckerReport report;
        report.verdict = json["verdict"].get<std::string>();
        // Missing fields take defaults, but a field of the wrong type throws and voids the report.
        // A game must have its frame, score and level; a missing key becomes "", which judge
        // refuses.
        report.why = json.value("why", "");
        if (json.contains("seed")) report.seed = json["seed"].get<std::uint32_t>();
        report.version = json.value("version", "");
        report.frames = json.value("frames", std::int64_t(0));
        for (const auto &game : json.value("games", nlohmann::json::array()))
            report.games.push_back({game.at("frame").get<std::int64_t>(),
                                    game.at("score").get<std::int64_t>(),
                                    game.at("level").get<int>(),
                                    game.value("start", std::int64_t(0)), game.value("key", "")});
        nlohmann::json outside = json.value("outside", nlohmann::json::object());
        report.outsideLongest = outside.value("longest", std::int64_t(0));
        report.outsideTotal = outside.value("total", std::int64_t(0));
        return report;
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
}

// The outcome starts as refused and becomes counted only at the end, so an early return needs just
// a reason. The order of the tests decides which reason is given when several apply.
Outcome judge(const CheckerReport &report, const RunFacts &facts) {
    Outcome out;
    out.board = facts.board;
    out.note = facts.note;
    out.frames = report.frames;
    out.version = report.version;
    auto refused = [&](Reason reason) {
        out.reason = reason;
        return out;
    };
    // Told why, in place of any note.
    auto differs = [&](const std::string &why) {
        out.note.reset();
        out.detail = why;
        return refused(Reason::differs);
    };
    if (report.verdict == "not a recording") return differs(report.why);
    // Comes before the other verdicts, so a cut short recording of an unlisted version is refused
    // for its version.
    if (!checkableVersion(report.version)) return refused(Reason::version);
    if (report.verdict == "cut short") return refused(Reason::cutShort);
    // More frames than the time since its token: checked no further.
    if (report.verdict == "too long") return refused(Reason::tooFast);
    // Also catches verdicts this code does not know.
    if (report.verdict != "matches") return differs(report.why);
    // A report without a seed compares unequal to every seed, so it is refused here too.
    if (facts.timed && report.seed != facts.seed) return refused(Reason::badToken);
    if (report.games.empty()) return refused(Reason::noFinishedGame);
    if (facts.timed) {
        TimeVerdict time = timeVerdict(facts.issuedMs, facts.arrivedMs, report.frames);
        if (time == TimeVerdict::tooFast) return refused(Reason::tooFast);
        if (time == TimeVerdict::tooSlow) {
            // A late run still counts, but on the open board, and this note replaces the one it
            // arrived with. Lateness is tested first, so a run that is also over the outside
            // limits gets only this note.
            out.board = {BoardKind::open, ""};
            out.note = Note::tooSlow;
        } else if (report.outsideLongest > maxOutsideStretchFrames ||
                   report.outsideTotal > maxOutsideFrames) {
            // Time spent off the play screen could have gone on searching a known seed.
            out.board = {BoardKind::open, ""};
            out.note = Note::outsidePlay;
        }
    }
    for (const auto &game : report.games) {
        // A game the checker cannot name cannot be told from a copy.
        if (game.key.empty()) return differs("the checker gave a game no key");
        out.games.push_back(game.key);
    }
    // The list is not empty, as tested above. Only a higher score replaces the best, so of 500,
    // 900 and 900 the second game gives the level.
    const FinishedGame *best = &report.games.front();
    for (const auto &game : report.games)
        if (game.score > best->score) best = &game;
    out.state = RunState::counted;
    out.score = best->score;
    out.level = best->level;
    return out;
}

std::optional<ExtensionRefusal> extensionRefusal(const Outcome &outcome, const RunFacts &facts) {
    // Relies on judge: a refusal always has a reason, and a move to another board always sets a
    // note, so neither value() throws.
    if (outcome.state != RunState::counted) return outcome.reason.value();
    if (outcome.board == facts.board) return std::nullopt;
    return outcome.note.value();
}

std::string openRunId(const std::string &body) {
    // The leading word keeps the three kinds of id apart, as each hashes a different first line.
    return shortId("open\n" + body);
}

std::string sessionRunId(const BoardName &board, const std::string &token) {
    return shortId("session\n" + text(board) + "\n" + token);
}

std::string strayRunId(const BoardName &board, const std::string &token, const std::string &body) {
    // With the body hashed in, different strays of one token get their own ids, while the same one
    // sent again gets the same id.
    return shortId("stray\n" + text(board) + "\n" + token + "\n" + body);
}

} // namespace server
