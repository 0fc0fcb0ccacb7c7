// The board's rules alone: time boxes, sessions, headers, the checker's report and judging.
#include "rules.h"
#include "server_limits.h"

#include <gtest/gtest.h>

using namespace server;

namespace {

// The tests below append input lines to this header, and the ones that read it back expect its
// format 2, seed 7 and version 1.1.0.
const std::string header = "skyscree-recording 2 seed 7 version 1.1.0\n";

// Gives a report that judge() counts when paired with timed(96000); tests then spoil one field of
// it. The seed 7 is the one timed() carries, and 6000 frames at 16 ms each are the 96000 ms of
// play that the time box is measured from.
CheckerReport matching(std::vector<FinishedGame> games, std::int64_t frames = 6000) {
    CheckerReport report;
    report.verdict = "matches";
    report.seed = 7;
    report.version = SKYSCREE_VERSION; // this build's, which the checker replays
    report.frames = frames;
    report.games = std::move(games);
    // Tests write a game as frame, score and level. A game left without a key would be refused as
    // differing, so each gets one from its frame: a game ending at 3000 becomes "game ending
    // 3000". Two games at the same frame would share a key.
    for (FinishedGame &game : report.games)
        if (game.key.empty()) game.key = "game ending " + std::to_string(game.frame);
    return report;
}

// Holds one finished game and is otherwise a passing report, so that the two counts of frames off
// the play screen alone decide the outcome.
CheckerReport outside(std::int64_t longest, std::int64_t total) {
    CheckerReport report = matching({{100, 5, 1}});
    report.outsideLongest = longest;
    report.outsideTotal = total;
    return report;
}

const BoardName ranked{BoardKind::ranked, ""};
const BoardName open{BoardKind::open, ""};

// The facts of a run with a token for the ranked board, issued at 1000000 and arriving takenMs
// later. The seed has to equal the one in matching(), or judge() refuses with a bad token.
RunFacts timed(std::int64_t takenMs) {
    return {true, ranked, 7, 1000000, 1000000 + takenMs, {}};
}

} // namespace

// Both edges belong to the box: 15680 and 616000 are in it, and one millisecond beyond either is
// out. The lower edge is 98% of the 16000 ms played, the upper one the play time plus 600000 ms.
TEST(TimeBox, EdgesOfTheBox) {
    // 1000 frames are 16 s of play: at least 15.68 s after the token, at most 10 min 16 s.
    struct Case {
        std::int64_t takenMs;
        TimeVerdict expected;
    } cases[] = {
        {0, TimeVerdict::tooFast},     {15679, TimeVerdict::tooFast},
        {15680, TimeVerdict::inBox},   {16000, TimeVerdict::inBox},
        {616000, TimeVerdict::inBox},  {616001, TimeVerdict::tooSlow},
        {-5000, TimeVerdict::tooFast},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.takenMs);
        // The token is issued at 1000, so the case of -5000 arrives at -4000, before its token.
        // Such a run counts as too fast; the negative difference must not wrap round to a large
        // one.
        EXPECT_EQ(timeVerdict(1000, 1000 + c.takenMs, 1000), c.expected);
    }
}

TEST(Sessions, LaterRecordingsExtendTheEarlierOnesPlayedLines) {
    std::string first = header + "10 +1\n20 -1\nend frames 20 score 0\n";
    // Keeps both input lines of the first recording but not its end line, which tells that the end
    // line takes no part in the comparison.
    std::string second = header + "10 +1\n20 -1\n400 +4\nend frames 400 score 9\n";
    EXPECT_TRUE(extendsRecording(first, second));
    // A recording extends itself, so sending the same one again is no conflict.
    EXPECT_TRUE(extendsRecording(first, first));
    EXPECT_FALSE(extendsRecording(second, first)) << "a shorter recording replaces nothing";
    // As long as the second recording and with the same end, but its first input moved from frame
    // 10 to 11. One changed line that was already played is enough to refuse it.
    std::string edited = header + "11 +1\n20 -1\n400 +4\nend frames 400 score 9\n";
    EXPECT_FALSE(extendsRecording(first, edited));
    // The input lines are those of the first recording and the seed in the header is not: the
    // header has to agree as well as the lines.
    std::string otherSeed = "skyscree-recording 2 seed 8 version 1.1.0\n10 +1\n20 -1\n";
    EXPECT_FALSE(extendsRecording(first, otherSeed));
}

TEST(Recordings, HeaderAndText) {
    std::string problem;
    auto read = readHeader(header + "1 +1\n", problem);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->format, 2);
    EXPECT_EQ(read->seed, 7u);
    EXPECT_EQ(read->gameVersion, "1.1.0");
    // 4294967295 is the largest seed that fits 32 bits; one more is among the malformed headers
    // below. The older format 1 is still read.
    EXPECT_TRUE(readHeader("skyscree-recording 1 seed 4294967295 version 1.0.0", problem))
        << "a first line without its line break is still the first line";
    // The game's own reader: what the checker would not read is refused on arrival, and the
    // refusal says why. A future format's header is one as this game writes it, with the
    // format, its second word, one newer than the game reads.
    std::string future = headerLine(1, "1.1.0");
    const std::string format = std::to_string(recordingFormat);
    // Replaces as many characters as the current format has digits, so the line stays well formed
    // when the number grows a digit. With format 2, "skyscree-recording 2 seed" becomes
    // "skyscree-recording 3 seed".
    future.replace(future.find(' ') + 1, format.size(), std::to_string(recordingFormat + 1));
    // Expected where the first word is right but the rest does not fit exactly: a seed that is no
    // number, negative or too large, a wrong word, a second space, or anything after the version.
    const std::string malformed = "malformed header";
    struct Case {
        std::string text;
        std::string problemStart;
    } cases[] = {
        {"", "not a SKYSCREE recording"},
        {"hello\n", "not a SKYSCREE recording"},
        {future, "format version " + std::to_string(recordingFormat + 1) + " is newer"},
        {"skyscree-recording 0 seed 1 version 1.1.0\n", "format version 0 does not exist"},
        {"skyscree-recording 2 seed x version 1\n", malformed},
        {"skyscree-recording 2 seed -1 version 1.1.0\n", malformed},
        {"skyscree-recording 2 seed 4294967296 version 1.1.0\n", malformed},
        {"skyscree-recording 2 seeds 1 version 1.1.0\n", malformed},
        {"skyscree-recording 2 seed 1 version 1.1.0 more\n", malformed},
        {"skyscree-recording  2 seed 1 version 1.1.0\n", malformed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared for each case, or a message left by the one before could pass for this one's.
        problem.clear();
        EXPECT_FALSE(readHeader(c.text, problem));
        // Compares the start of the message alone, so its wording may go on with details.
        EXPECT_TRUE(problem.starts_with(c.problemStart)) << problem;
    }
    // Tabs, carriage returns and letters beyond ASCII are text too.
    EXPECT_TRUE(isRecordingText(header + "1 +1\r\n\tend é\n"));
    // The length is given because a string built from the bare literal would end at the zero byte,
    // and the test would then pass plain text without it.
    EXPECT_FALSE(isRecordingText(header + std::string("1 \0+1\n", 6)));
    // The escape byte starts a terminal command, so it is refused although it is valid UTF-8.
    EXPECT_FALSE(isRecordingText(header + "\x1b[2J"));
    // These two bytes occur nowhere in valid UTF-8.
    EXPECT_FALSE(isRecordingText(header + "\xff\xfe"));
    EXPECT_FALSE(isRecordingText(header + "\xc3")) << "a cut UTF-8 sequence";
}

TEST(CheckerReport, ReadsTheJsonLine) {
    // The first game has a start and a key and the second has neither, so one line covers both
    // forms. Fields the test does not look at, such as lives, must not make the reading fail.
    auto report = readCheckerLine(
        R"({"file": "a.rec", "verdict": "matches", "format": 2, "seed": 123, "version": "1.1.0",)"
        R"( "frames": 6612, "screen": 1, "level": 3, "lives": 0, "score": 12, "checksum": "0123",)"
        R"( "outside": {"longest": 78, "total": 140}, "games": [{"frame": 3000, "score": 12,)"
        R"( "level": 2, "start": 78, "key": "ab12"}, {"frame": 5100, "score": 30, "level": 3}]})");
    ASSERT_TRUE(report);
    EXPECT_EQ(report->verdict, "matches");
    EXPECT_EQ(report->seed, 123u);
    EXPECT_EQ(report->frames, 6612);
    EXPECT_EQ(report->outsideLongest, 78);
    EXPECT_EQ(report->outsideTotal, 140);
    ASSERT_EQ(report->games.size(), 2u);
    EXPECT_EQ(report->games[0].start, 78);
    EXPECT_EQ(report->games[0].key, "ab12");
    EXPECT_EQ(report->games[1].score, 30);
    EXPECT_EQ(report->games[1].level, 3);
    EXPECT_EQ(report->games[1].key, "") << "a game without a key is read, and judged later";
    auto refused =
        readCheckerLine(R"({"file": "-", "verdict": "not a recording", "why": "1: no header"})");
    ASSERT_TRUE(refused);
    // The seed is an optional: a recording that was refused has none, which differs from having
    // seed 0.
    EXPECT_FALSE(refused->seed);
    EXPECT_EQ(refused->why, "1: no header");
    // In turn: an empty line, no JSON, no verdict, a verdict that is not a string, and a game
    // lacking its other fields. One unreadable game refuses the whole report.
    for (std::string bad : {"", "matches", "{}", R"({"verdict": 3})",
                            R"({"verdict": "matches", "games": [{"score": 1}]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(readCheckerLine(bad));
    }
}

TEST(Judging, RefusalsAndTheBoardARunLandsOn) {
    CheckerReport differs = matching({{100, 5, 1}});
    differs.verdict = "differs";
    CheckerReport cut = matching({});
    cut.verdict = "cut short";
    // Both its version and its verdict are wrong, and the version is the reason expected: a replay
    // by another version says nothing about the run, so judge() has to look at the version first.
    CheckerReport oldVersion = matching({{100, 5, 1}});
    oldVersion.version = "0.9.0";
    oldVersion.verdict = "differs";
    // Refused as a bad token with timed(), whose seed is 7, yet counted with openFacts, where no
    // token fixes the seed.
    CheckerReport otherSeed = matching({{100, 5, 1}});
    otherSeed.seed = 8;
    CheckerReport none = matching({});
    CheckerReport unnamed = matching({{100, 5, 1}});
    // Has to come after matching(), which fills in a key for each game.
    unnamed.games[0].key.clear();
    // Seed and times are all 0. Were the token or time checks applied to an open run, 6000 frames
    // in 0 ms would be too fast.
    RunFacts openFacts{false, open, 0, 0, 0, {}};
    RunFacts expired = openFacts;
    // The note is there before judging. It stays with a counted run and with one cut short, and
    // gives way when the checker's result differs.
    expired.note = Note::expired;
    const RunState refused = RunState::refused, counted = RunState::counted;
    const std::optional<Reason> noReason;
    // Too fast is refused, but too slow still counts, on the open board and with a note: 96000 +
    // 600001 is one millisecond past the upper edge. The limits on frames off the play screen are
    // inclusive in the same way, and passing either one moves the run to the open board.
    struct Case {
        const char *name;
        CheckerReport report;
        RunFacts facts;
        RunState state;
        BoardName board;
        std::optional<Reason> reason;
        std::optional<Note> note;
    } cases[] = {
        {"differs", differs, timed(96000), refused, ranked, Reason::differs, {}},
        {"cut short", cut, timed(96000), refused, ranked, Reason::cutShort, {}},
        {"version", oldVersion, timed(96000), refused, ranked, Reason::version, {}},
        {"other seed", otherSeed, timed(96000), refused, ranked, Reason::badToken, {}},
        {"no game", none, timed(96000), refused, ranked, Reason::noFinishedGame, {}},
        {"too fast", matching({{100, 5, 1}}), timed(1000), refused, ranked, Reason::tooFast, {}},
        {"too slow", matching({{100, 5, 1}}), timed(96000 + 600001), counted, open, noReason,
         Note::tooSlow},
        {"in box", matching({{100, 5, 1}}), timed(96000), counted, ranked, noReason, {}},
        {"open, any seed, any time", otherSeed, openFacts, counted, open, noReason, {}},
        {"expired, counted on the open board", otherSeed, expired, counted, open, noReason,
         Note::expired},
        {"expired, refused: the note stays", cut, expired, refused, open, Reason::cutShort,
         Note::expired},
        {"expired, differs: why, not the note",
         differs,
         expired,
         refused,
         open,
         Reason::differs,
         {}},
        {"a game with no key", unnamed, openFacts, refused, open, Reason::differs, {}},
        {"a long stretch off the play screen", outside(maxOutsideStretchFrames + 1, 0),
         timed(96000), counted, open, noReason, Note::outsidePlay},
        {"too long off the play screen in all", outside(100, maxOutsideFrames + 1), timed(96000),
         counted, open, noReason, Note::outsidePlay},
        {"off the play screen, within both",
         outside(maxOutsideStretchFrames, maxOutsideFrames),
         timed(96000),
         counted,
         ranked,
         noReason,
         {}},
        {"the open board has no such limit",
         outside(maxOutsideFrames * 10, maxOutsideFrames * 10),
         openFacts,
         counted,
         open,
         noReason,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome = judge(c.report, c.facts);
        EXPECT_EQ(outcome.state, c.state);
        // Boards are compared by their text, which takes in a daily board's period and reads well
        // when a case fails.
        EXPECT_EQ(text(outcome.board), text(c.board));
        EXPECT_EQ(outcome.reason, c.reason);
        EXPECT_EQ(outcome.note, c.note);
    }
}

// The words are kept in the database and given by the API: the page and the boards kept so
// far read exactly these.
TEST(Words, EachValueHasItsWordAndIsReadBackFromIt) {
    const std::pair<RunState, const char *> states[] = {{RunState::queued, "queued"},
                                                        {RunState::checking, "checking"},
                                                        {RunState::counted, "counted"},
                                                        {RunState::refused, "refused"}};
    for (auto [state, word] : states) {
        // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
        EXPECT_STREQ(text(state), word);
        EXPECT_EQ(readRunState(word), state);
    }
    const std::pair<Reason, const char *> reasons[] = {{Reason::badToken, "bad token"},
                                                       {Reason::version, "version"},
                                                       {Reason::differs, "differs"},
                                                       {Reason::cutShort, "cut short"},
                                                       {Reason::noFinishedGame, "no finished game"},
                                                       {Reason::tooFast, "too fast"},
                                                       {Reason::copy, "copy"}};
    for (auto [reason, word] : reasons) {
        EXPECT_STREQ(text(reason), word);
        EXPECT_EQ(readReason(word), reason);
        // This reader takes the words of reasons and of notes alike. A word used by both would
        // fail in one of the two loops, so a new word must differ from those of the other list.
        EXPECT_EQ(readExtensionRefusal(word), ExtensionRefusal(reason));
    }
    const std::pair<Note, const char *> notes[] = {{Note::tooSlow, "too slow"},
                                                   {Note::outsidePlay, "outside play"},
                                                   {Note::expired, "expired"}};
    for (auto [note, word] : notes) {
        EXPECT_STREQ(text(note), word);
        EXPECT_EQ(readNote(word), note);
        EXPECT_EQ(readExtensionRefusal(word), ExtensionRefusal(note));
    }
    // Words match exactly: no other case, no stray space, no shortened form.
    for (const char *word : {"", "Counted", "counted ", "differ", "slow"}) {
        SCOPED_TRACE(word);
        EXPECT_FALSE(readRunState(word));
        EXPECT_FALSE(readExtensionRefusal(word));
    }
}

TEST(Words, BoardNames) {
    for (std::string name : {"open", "ranked", "daily/2026-12-16"}) {
        std::optional<BoardName> board = readBoardName(name);
        ASSERT_TRUE(board) << name;
        EXPECT_EQ(text(*board), name);
    }
    EXPECT_EQ(readBoardName("daily/2026-12-16")->period, "2026-12-16");
    EXPECT_EQ(readBoardName("ranked")->kind, BoardKind::ranked);
    // Only a daily board takes a period, and it needs one, written with four, two and two digits.
    // Nothing may follow it, and a slash after another board's name is refused.
    for (std::string bad : {"", "daily", "daily/", "daily/2026-1-16", "daily/2026-12-1x",
                            "daily/2026-12-16/x", "ranked/2026-12-16", "open/", "Open", "other"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(readBoardName(bad));
    }
}

TEST(Judging, TheBestFinishedGameCounts) {
    // Two games share the best score of 30 and the earlier one wins, though the later reached a
    // higher level. Its key moves to the front and the others keep their order, giving 3000, 100,
    // 5000, 6000. The front key is the one by which claimGames() tells a copy.
    Outcome outcome =
        judge(matching({{100, 12, 2}, {3000, 30, 3}, {5000, 30, 4}, {6000, 7, 1}}), timed(96000));
    EXPECT_EQ(outcome.state, RunState::counted);
    EXPECT_EQ(outcome.score, 30);
    EXPECT_EQ(outcome.level, 3) << "the first game with the best score";
    EXPECT_EQ(outcome.games, (std::vector<std::string>{"game ending 3000", "game ending 100",
                                                       "game ending 5000", "game ending 6000"}))
        << "the game it counts first";
}

TEST(RunIds, FromTheBytesAndTheBoard) {
    std::string body = header + "1 +1\n";
    // The same bytes give the same id, by which the store recognises a recording sent twice.
    EXPECT_EQ(openRunId(body), openRunId(body));
    EXPECT_NE(openRunId(body), openRunId(body + "2 -1\n"));
    // The board is part of the id, so one token text on two boards makes two runs.
    EXPECT_NE(sessionRunId(ranked, "t"), sessionRunId({BoardKind::daily, "2026-12-16"}, "t"));
    EXPECT_NE(strayRunId(ranked, "t", body), sessionRunId(ranked, "t"));
    EXPECT_EQ(openRunId(body).find_first_not_of("0123456789abcdef"), std::string::npos);
}
