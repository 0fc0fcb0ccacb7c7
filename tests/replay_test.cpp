// Recordings: what the recorder writes for the input the game takes, and the real game's
// --record and --replay, with every kind of bad file it must refuse.
#include "core/recordtext.h"
#include "core/state.h"
#include "platform/controls.h"
#include "platform/recording.h"
#include "shell/options.h"
#include "shell/session.h"
#include "shell/shell.h"
#include "support.h"
#include "testfiles.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The header this game writes today; the V1 one is of the first format, which it still reads.
const std::string header = headerLine(5, SKYSCREE_VERSION);
const std::string headerV1 = "skyscree-recording 1 seed 5 version " SKYSCREE_VERSION "\n";
const std::string defaultsEnd =
    "end frames 3 screen menu level 1 lives 3 score 0 volume 120 highscores 1000 800 600 400 "
    "200 checksum 0123456789abcdef\n";
const std::string defaultsEndV1 =
    "end frames 3 screen menu level 1 lives 3 score 0 volume 120 highscores 1000 800 600 400 "
    "200\n";
// Title: an action button goes to the menu; menu: Down moves to EXIT and an action takes
// it, ending the game in frame 3.
const std::string toExit = "1 +12 !12\n2 -12\n3 +4 !4 +13 !13\n";

struct GameRun {
    int status; // exit status, or 128 + the signal that ended it
    std::string output, errors;
};

// Runs a program headless with the arguments (the real game unless told otherwise).
GameRun runGame(const std::string &arguments, const char *program = GAME_BINARY) {
    std::string out = freshPath("out"), err = freshPath("err");
    std::string command = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy exec ") +
                          program + " " + arguments + " >" + out + " 2>" + err + " </dev/null";
    pid_t game = fork();
    if (game == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(game, &status, 0);
    GameRun run = {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), readFile(out),
                   readFile(err)};
    std::remove(out.c_str());
    std::remove(err.c_str());
    return run;
}

long lineCount(const std::string &text) {
    return std::count(text.begin(), text.end(), '\n');
}

// Runs body in a child process whose standard error comes back through a pipe, so that a
// limit on file sizes does not cut it short; the child ends with body's _exit, else 0.
GameRun runInChild(const std::function<void()> &body) {
    int ends[2];
    if (pipe(ends) != 0) return {-1, "", "no pipe"};
    pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        dup2(ends[1], 2);
        int nowhere = open("/dev/null", O_RDWR);
        dup2(nowhere, 0);
        dup2(nowhere, 1);
        body();
        _exit(0);
    }
    close(ends[1]);
    std::string errors;
    char piece[4096];
    for (ssize_t n; (n = read(ends[0], piece, sizeof piece)) > 0;) errors.append(piece, size_t(n));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), "", errors};
}

// In a child of runInChild: the game, or another program of the tests, headless in its place.
void execHeadless(std::vector<const char *> argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    argv.push_back(nullptr);
    execv(argv[0], const_cast<char *const *>(argv.data()));
    _exit(127);
}

// In a child: files may grow to bytes, as `ulimit -f` has it; a write past that raises
// SIGXFSZ, which ends the process unless it is ignored, and then fails with EFBIG.
void limitFileSize(rlim_t bytes) {
    rlimit limit = {bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
}

} // namespace

TEST(Replay, RefusesABadFileWithOneLineNamingTheLine) {
    struct Case {
        const char *name;
        std::string text;
        int line;
        std::string problem;
    };
    std::string manyItems = "1";
    for (int i = 0; i < 65; i++) manyItems += " !1";
    manyItems += "\n";
    const Case cases[] = {
        {"empty", "", 1, "empty file"},
        {"garbage",
         "\x7f"
         "ELF\x02\x01\x01\n\x00\x00",
         1, "not a SKYSCREE recording"},
        {"header cut short", "skyscree-recording 1 se", 1, "no complete header line"},
        {"bad header", "skyscree-recording one seed 5 version 1.0.0\n", 1, "malformed header"},
        {"seed out of range", "skyscree-recording 2 seed 4294967296 version 1.0.0\n", 1,
         "malformed header"},
        {"newer format",
         "skyscree-recording " + std::to_string(recordingFormat + 1) + " seed 5 version 9.0.0\n" +
             defaultsEnd,
         1,
         "format version " + std::to_string(recordingFormat + 1) +
             " is newer than this game reads (" + std::to_string(recordingFormat) + ")"},
        {"line too long", header + "1 +12\n" + std::string(5000, '7') + "\n", 3,
         "line longer than 4096 bytes"},
        {"frame zero", header + "0 +12\n", 2, "frame number '0' is not from 1"},
        {"frame out of range", header + "99999999999 +12\n", 2, "is not from 1 to 5400000"},
        {"more frames than a day", header + "5400001 +12\n", 2, "more than 5400000 frames"},
        {"too many items in a frame", header + manyItems, 2, "more than 64 inputs in frame 1"},
        {"frames out of order", header + "9 +12\n3 -12\n", 3, "frame 3 comes after frame 9"},
        {"frame without input", header + "4\n", 2, "frame 4 without input"},
        {"unknown button", header + "1 +19\n", 2, "unknown button 19 (buttons are 0 to 18)"},
        {"huge button", header + "1 !99999999999\n", 2, "unreadable input '!99999999999'"},
        {"unreadable input", header + "1 *3\n", 2, "unreadable input '*3'"},
        {"two spaces", header + "1  +3\n", 2, "unreadable input ''"},
        {"bad closing line", header + toExit + "end frames 4 screen lobby\n", 5,
         "malformed closing line"},
        {"score out of range",
         header + "end frames 0 screen menu level 1 lives 3 score 2147483648 volume 120 "
                  "highscores 1 2 3 4 5 checksum 0123456789abcdef\n",
         2, "malformed closing line"},
        {"closing count too low",
         header + toExit + "end frames 2 screen menu level 1 lives 3 score 0 volume 120 " +
             "highscores 1000 800 600 400 200 checksum 0123456789abcdef\n",
         5, "the closing line counts 2 frames, but input was taken in frame 3"},
        {"no checksum", header + toExit + defaultsEndV1, 5,
         "malformed closing line, want: end frames N screen W level L lives V score S volume U "
         "highscores A B C D E checksum C"},
        {"a checksum in format 1", headerV1 + toExit + defaultsEnd, 5,
         "malformed closing line, want: end frames N screen W level L lives V score S volume U "
         "highscores A B C D E\n"},
        {"checksum too short",
         header + "end frames 0 screen menu level 1 lives 3 score 0 volume 120 highscores 1 2 3 "
                  "4 5 checksum 0123456789abcde\n",
         2, "checksum '0123456789abcde' is not 16 lowercase hex digits"},
        {"checksum in capitals",
         header + "end frames 0 screen menu level 1 lives 3 score 0 volume 120 highscores 1 2 3 "
                  "4 5 checksum 0123456789ABCDEF\n",
         2, "checksum '0123456789ABCDEF' is not"},
        {"checksum not hex",
         header + "end frames 0 screen menu level 1 lives 3 score 0 volume 120 highscores 1 2 3 "
                  "4 5 checksum 0123456789abcdeg\n",
         2, "checksum '0123456789abcdeg' is not"},
        {"after the closing line", header + toExit + defaultsEnd + "5 +1\n", 6,
         "text after the closing line"},
        {"cut short", header + toExit, 5, "no closing line: the recording was cut short"},
        {"cut inside a line", header + "1 +12 !12\n2 -1", 3, "no closing line"},
        {"larger than any game", header + std::string(16 << 20, '\n'), 1, "larger than 16 MiB"},
    };
    std::string path = freshPath("bad.rec");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, c.text);
        GameRun run = runGame("--replay " + path + " --fast");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(lineCount(run.errors), 1) << run.errors;
        std::string where = "skyscree: " + path + ":" + std::to_string(c.line) + ": ";
        EXPECT_EQ(run.errors.rfind(where, 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find(c.problem), std::string::npos) << run.errors;
    }
    std::remove(path.c_str());

    GameRun missing = runGame("--replay " + path);
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.errors, "skyscree: " + path + ": cannot read: No such file or directory\n");
}

TEST(Replay, GivesTheVerdictOnTheEnd) {
    std::string path = freshPath("verdict.rec");
    // Format 1 has no checksum: its counters alone are compared.
    writeFile(path, headerV1 + toExit + defaultsEndV1);
    GameRun first = runGame("--replay " + path + " --fast");
    EXPECT_EQ(first.status, 0) << first.errors;
    EXPECT_EQ(first.output, "replay " + path + ": 3 frames, matches\n");

    // The same game with the checksum of another play state: the counters agree, the
    // checksum tells them apart.
    writeFile(path, header + toExit + defaultsEnd);
    GameRun other = runGame("--replay " + path + " --fast");
    EXPECT_EQ(other.status, 1);
    const std::string said = "replay " + path + ": differs at the end: play state checksum ";
    const std::string recorded = " (recorded 0123456789abcdef)\n";
    ASSERT_EQ(other.output.size(), said.size() + 16 + recorded.size()) << other.output;
    EXPECT_EQ(other.output.rfind(said, 0), 0u) << other.output;
    EXPECT_TRUE(other.output.ends_with(recorded)) << other.output;
    const std::string checksum = other.output.substr(said.size(), 16);
    EXPECT_EQ(checksum.find_first_not_of("0123456789abcdef"), std::string::npos) << checksum;
    // With the checksum the game gives, the same game matches.
    std::string ending = defaultsEnd;
    ending.replace(ending.find("0123456789abcdef"), 16, checksum);
    writeFile(path, header + toExit + ending);
    GameRun match = runGame("--replay " + path + " --fast");
    EXPECT_EQ(match.status, 0) << match.errors;
    EXPECT_EQ(match.output, "replay " + path + ": 3 frames, matches\n");

    // The same input, but a closing line from another game.
    writeFile(path, header + toExit +
                        "end frames 9 screen play level 2 lives 3 score 7 volume 120 "
                        "highscores 1000 800 600 400 100 checksum " +
                        checksum + "\n");
    GameRun differs = runGame("--replay " + path + " --fast");
    EXPECT_EQ(differs.status, 1);
    EXPECT_EQ(differs.output, "replay " + path +
                                  ": differs at the end: frames 3 (recorded 9), screen menu "
                                  "(recorded play), level 1 (recorded 2), score 0 (recorded 7), "
                                  "highscores 1000 800 600 400 200 (recorded 1000 800 600 400 "
                                  "100)\n");
    // Made by another version: the same game matches as before, and a difference names it.
    const std::string oldHeader = "skyscree-recording 2 seed 5 version 1.0.0\n";
    writeFile(path, oldHeader + toExit + ending);
    EXPECT_EQ(runGame("--replay " + path + " --fast").status, 0);
    writeFile(path, oldHeader + toExit + defaultsEnd);
    GameRun older = runGame("--replay " + path + " --fast");
    EXPECT_EQ(older.status, 1);
    EXPECT_EQ(older.output.rfind(
                  "replay " + path +
                      ": differs at the end: recorded by version 1.0.0, this is " SKYSCREE_VERSION
                      "; play state checksum ",
                  0),
              0u)
        << older.output;
    std::remove(path.c_str());
}

TEST(Record, NeverOverwritesAFile) {
    std::string path = freshPath("kept.rec");
    writeFile(path, "precious");
    GameRun run = runGame("--record " + path);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, "skyscree: " + path +
                              ": not recorded: the file exists, and a recording never "
                              "overwrites one\n");
    EXPECT_EQ(readFile(path), "precious");
    std::remove(path.c_str());
}

// Under a limit of 10 bytes not even the header fits: the game says so before its first
// frame and leaves no file. Under 200 bytes the recording stops at its last complete line:
// the game plays on to its end, says so, and ends with status 2; the file replays up to there.
// The game ignores SIGXFSZ itself while it records, so the limit alone is set here.
TEST(Record, AFullFileIsToldAndEndsWithStatusTwo) {
    std::string path = freshPath("full.rec");
    GameRun none = runInChild([&] {
        limitFileSize(10);
        execHeadless({GAME_BINARY, "--seed", "42", "--record", path.c_str()});
    });
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.errors, "skyscree: " + path + ": not recorded: cannot write: File too large\n");
    EXPECT_NE(access(path.c_str(), F_OK), 0);

    GameRun cut = runInChild([&] {
        limitFileSize(200);
        execHeadless({MAKE_REPLAY, "pause-select", "1", path.c_str()});
    });
    EXPECT_EQ(cut.status, 2);
    EXPECT_EQ(cut.errors,
              "skyscree: " + path + ": recording stopped: cannot write: File too large\n");
    std::string text = readFile(path);
    EXPECT_LE(text.size(), 200u);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    GameRun replay = runGame("--replay " + path + " --fast");
    EXPECT_EQ(replay.status, 2);
    Recording recording;
    int64_t badLine = 0;
    std::string problem;
    ASSERT_TRUE(parseRecording(text, recording, badLine, problem)) << problem;
    EXPECT_GT(recording.frames, 0);
    EXPECT_EQ(replay.errors, "skyscree: " + path + ":" + std::to_string(recording.lines + 1) +
                                 ": no closing line: the recording was cut short; its " +
                                 std::to_string(recording.frames) + " frames were replayed\n");
    std::remove(path.c_str());
}

// A write that fails in the middle of a game: the lines before it stay, the part line is
// cut away, and nothing after it is written, while the game goes on.
TEST(Record, StopsAtItsLastCompleteLineWhenAWriteFails) {
    std::string path = freshPath("stopped.rec");
    GameRun run = runInChild([&] {
        limitFileSize(150);
        std::signal(SIGXFSZ, SIG_IGN); // as the shell does while recording
        std::string problem;
        if (!startRecording(path.c_str(), 7, "test", problem)) _exit(3);
        for (int frame = 1; frame <= 60; frame++) {
            endInputFrame({{InputKind::Press, uint8_t(ButtonActionFirst)}});
            if (frame % 20 == 0) flushRecording(); // as the end of a second would
        }
        _exit(finishRecording({60, Menu, 1, 3, 0, 120, {5, 4, 3, 2, 1}, 1}) ? 0 : 2);
    });
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors,
              "skyscree: " + path + ": recording stopped: cannot write: File too large\n");
    Recording recording;
    int64_t badLine = 0;
    std::string problem;
    std::string text = readFile(path);
    ASSERT_TRUE(parseRecording(text, recording, badLine, problem)) << problem;
    EXPECT_EQ(text.back(), '\n');
    EXPECT_FALSE(recording.closed);
    EXPECT_EQ(recording.lines, int64_t(lineCount(text)));
    EXPECT_GT(recording.frames, 0);
    EXPECT_LT(recording.frames, 20); // the first write out already hit the limit
    std::remove(path.c_str());
}

// Past each of the reader's limits the recorder stops at the frame before, with the
// reader's words, and the file it leaves is one the reader takes.
TEST(Record, StopsBeforeALimitOfTheReader) {
    const std::vector<TakenInput> oneItem = {{InputKind::Press, uint8_t(ButtonStart)}};
    const std::vector<TakenInput> fullFrame(mostInputsInFrame, oneItem[0]);
    struct Case {
        const char *name;
        std::function<void()> play; // ends frames until the recorder stops
        const char *said;
        int64_t lastFrame; // the last frame in the file
    };
    const Case cases[] = {
        {"65 items in frame 3",
         [&] {
             endInputFrame(oneItem);
             endInputFrame(fullFrame);
             std::vector<TakenInput> tooMany = fullFrame;
             tooMany.push_back(oneItem[0]);
             endInputFrame(tooMany);
             endInputFrame(oneItem);
         },
         "more than 64 inputs in frame 3, more than any game takes", 2},
        {"a day of play",
         [&] {
             for (int64_t frame = 1; frame <= mostFrames + 1; frame++)
                 endInputFrame(frame % 1000000 == 0 ? oneItem : std::vector<TakenInput>());
         },
         "more than 5400000 frames, 24 hours of play", 5000000},
        {"16 MiB",
         [&] {
             for (int frame = 0; frame < 200000; frame++) endInputFrame(fullFrame);
         },
         "larger than 16 MiB, more than any game records", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = freshPath("limit.rec");
        GameRun run = runInChild([&] {
            std::string problem;
            if (!startRecording(path.c_str(), 7, "test", problem)) _exit(3);
            c.play();
            _exit(finishRecording({1, Menu, 1, 3, 0, 120, {5, 4, 3, 2, 1}, 1}) ? 0 : 2);
        });
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.errors, "skyscree: " + path + ": recording stopped: " + c.said + "\n");
        std::string text = readFile(path);
        Recording recording;
        int64_t badLine = 0;
        std::string problem;
        ASSERT_TRUE(parseRecording(text, recording, badLine, problem)) << problem;
        EXPECT_FALSE(recording.closed);
        if (c.lastFrame > 0)
            EXPECT_EQ(recording.frames, c.lastFrame);
        else
            EXPECT_GT(text.size(), largestRecording - 1024); // it ran up to the limit
        std::remove(path.c_str());
    }
}

// As root, the child gives up root, which would write anywhere.
TEST(Record, AFolderThatCannotBeWrittenIsToldAndLeavesNoFile) {
    std::string folder = freshPath("locked");
    ASSERT_EQ(mkdir(folder.c_str(), 0555), 0);
    std::string path = folder + "/game.rec";
    GameRun run = runInChild([&] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        execHeadless({GAME_BINARY, "--record", path.c_str()});
    });
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, "skyscree: " + path + ": not recorded: Permission denied\n");
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    rmdir(folder.c_str());
}

// Start-up fails before the file is made, so a second try may use the same name.
TEST(Record, AStartUpThatFailsLeavesNoFile) {
    std::string path = freshPath("never.rec");
    GameRun run = runInChild([&] {
        setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
        execHeadless({GAME_BINARY, "--record", path.c_str()});
    });
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors.rfind("skyscree: cannot ", 0), 0u) << run.errors;
    EXPECT_EQ(lineCount(run.errors), 1) << run.errors;
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

// SIGTERM, or SIGHUP from a closed terminal.
TEST(Record, TerminateClosesTheRecordingWhichThenReplays) {
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        std::string path = freshPath("stopped.rec");
        ShowingGame game = startShowingGame(GAME_BINARY, {"--seed", "42", "--record", path});
        bool running = waitForFrames(game, 2); // the main loop is running by then
        kill(game.pid, running ? signal : SIGKILL);
        bool black = false;
        int status = waitForEnd(game, black);
        ASSERT_TRUE(running) << "the game showed no title screen";
        EXPECT_EQ(status, 128 + signal);
        std::string text = readFile(path);
        EXPECT_EQ(text.rfind(headerLine(42, SKYSCREE_VERSION), 0), 0u);
        EXPECT_NE(text.find("\nend frames "), std::string::npos) << text;
        GameRun replay = runGame("--replay " + path + " --fast");
        EXPECT_EQ(replay.status, 0) << replay.errors;
        EXPECT_NE(replay.output.find("frames, matches"), std::string::npos) << replay.output;
        std::remove(path.c_str());
    }
}

// Two keys on START: letting go of one while the other is held changes nothing the game
// sees, and a press through the second key is still a press.
TEST_F(GameTest, RecordsWhatTheGameTookNotTheKeys) {
    std::string path = freshPath("keys.rec");
    std::string problem;
    ASSERT_TRUE(startRecording(path.c_str(), 9, "test", problem)) << problem;
    pushKey(SDLK_RETURN, true);
    pushKey(SDLK_ESCAPE, true);
    pushKey(SDLK_RETURN, false);
    EXPECT_EQ(nextButtonDown(), ButtonStart);
    EXPECT_EQ(nextButtonDown(), ButtonStart);
    EXPECT_EQ(nextButtonDown(), -1);
    endFrame();
    endFrame(); // a frame without input has no line
    pushButton(ButtonLeft, true);
    pushKey(SDLK_ESCAPE, false);
    pushButton(ButtonLeft, false);
    drainEvents();
    endFrame();
    EXPECT_TRUE(finishRecording({3, Menu, 1, 3, 0, 120, {5, 4, 3, 2, 1}, 0xdeadbeef}));
    EXPECT_EQ(readFile(path), headerLine(9, "test") +
                                  "1 +8 !8 !8\n"
                                  "3 +2 -8 -2\n"
                                  "end frames 3 screen menu level 1 lives 3 score 0 volume 120 "
                                  "highscores 5 4 3 2 1 checksum 00000000deadbeef\n");
    std::remove(path.c_str());
}

// The final state takes no draw of its own: asked again it is the same, and the game's
// next draw is still the one its checksum sums up.
TEST_F(GameTest, TheFinalStateCanBeAskedForAgain) {
    screenState = Menu;
    for (int i = 0; i < 300; i++) runFrame(); // the menu's rocks draw as they fall
    const int32_t next = nextRandomDraw();
    const FinalState first = finalState();
    EXPECT_EQ(finalState(), first);
    EXPECT_EQ(randomDraw(), next);
    EXPECT_NE(finalState(), first);
}

// Games with real input, played by the scripted player on the game's frames with the
// recording on (a seed of their own, not the golden replays'), replay to the same end.
TEST(Record, ScriptedGamesReplayToTheirRecordedEnd) {
    for (const char *script : {"pause-select", "volume"}) {
        SCOPED_TRACE(script);
        std::string path = freshPath("scripted.rec");
        GameRun made = runGame(std::string(script) + " 7 " + path, MAKE_REPLAY);
        ASSERT_EQ(made.status, 0) << made.errors;
        std::string text = readFile(path);
        for (const char *item : {" +", " -", " !"})
            EXPECT_NE(text.find(item), std::string::npos) << item << " in\n" << text;
        GameRun replay = runGame("--replay " + path + " --fast");
        EXPECT_EQ(replay.status, 0) << replay.errors;
        EXPECT_EQ(replay.output.rfind("replay " + path + ": ", 0), 0u) << replay.output;
        EXPECT_NE(replay.output.find(" frames, matches\n"), std::string::npos) << replay.output;
        std::remove(path.c_str());
    }
}

// ---- Taking a game up again ----------------------------------------------------------------

namespace {

// A game begun (title, menu, PLAY) and walked right from frame 100, its last line (a jump in
// frame 120) cut short by a crash in the writing.
const std::string playedLines = "31 +12 !12\n34 -12\n78 +12 !12\n81 -12\n100 +6\n";
const std::string cutLine = "120 +1";

// What the checker says of a file: its exit status and its line.
GameRun checkRecording(const std::string &path) {
    return runGame(path, VERIFY_BINARY);
}

} // namespace

// The game goes on from the recording's last complete line: nothing runs until a key (the
// new file's closing line counts the recording's 100 frames, long after the picture showed),
// the new file begins with the old one's lines byte for byte, and it replays to its own end.
TEST(Resume, GoesOnFromARecordingCutInTheMiddleOfALine) {
    std::string old = freshPath("crashed.rec"), resumed = freshPath("resumed.rec");
    writeFile(old, header + playedLines + cutLine);
    ShowingGame game = startShowingGame(GAME_BINARY, {"--resume", old, "--record", resumed});
    bool shown = waitForFrames(game, 1);
    SDL_Delay(500); // the time a frame would run in is what is tried
    kill(game.pid, shown ? SIGTERM : SIGKILL);
    bool black = false;
    int status = waitForEnd(game, black);
    ASSERT_TRUE(shown) << "the resumed game showed no picture";
    EXPECT_EQ(status, 128 + SIGTERM);
    EXPECT_EQ(readFile(old), header + playedLines + cutLine);
    std::string text = readFile(resumed);
    EXPECT_EQ(text.rfind(header + playedLines + "end frames 100 screen play level 1 lives 3 ", 0),
              0u)
        << text;
    GameRun replay = runGame("--replay " + resumed + " --fast");
    EXPECT_EQ(replay.status, 0) << replay.errors;
    EXPECT_EQ(replay.output, "replay " + resumed + ": 100 frames, matches\n");
    GameRun checked = checkRecording(resumed);
    EXPECT_EQ(checked.status, 0) << checked.output << checked.errors;
    EXPECT_NE(checked.output.find(": matches, 100 frames"), std::string::npos) << checked.output;
    std::remove(old.c_str());
    std::remove(resumed.c_str());
}

// After the recording's frames the game waits for the player's first press and then plays on
// live: a button the recording left held that the player does not hold is let go in that
// frame, so the new file replays as it was played, by the game and by the checker.
TEST(Resume, LetsGoOfWhatTheRecordingHeldAndPlaysOnLive) {
    struct Case {
        SDLKey key;
        const char *liveLines; // the input of the frames after the recording's
    };
    // Play takes what is held, not presses.
    const Case cases[] = {
        {SDLK_LEFT, "101 +2 -6\n121 -2\n"}, // right, the recording's, goes as left comes
        {SDLK_RIGHT, "121 -6\n"},           // still held: nothing new until it is let go
    };
    std::string old = freshPath("played.rec"), resumed = freshPath("resumed.rec"),
                told = freshPath("told");
    writeFile(old, header + playedLines + cutLine);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.liveLines);
        std::remove(resumed.c_str());
        // The game as main runs it, with a key pressed once it holds, in a process of its own.
        GameRun run = runInChild([&] {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            Options options;
            options.resume = old;
            options.record = resumed;
            uint32_t seed = 0;
            if (openSession(options, seed) >= 0 || !startUp(seed)) _exit(10);
            std::FILE *said = std::freopen(told.c_str(), "w", stdout);
            beginSession();
            runResumedFrames();
            const bool heldFirst = holdingForPlayer() && holdingForPlayer();
            pushKey(c.key, true);
            const bool heldAfterKey = holdingForPlayer();
            for (int i = 0; i < 20 && mainLoopPass(); i++) showFrame();
            pushKey(c.key, false);
            for (int i = 0; i < 5 && mainLoopPass(); i++) showFrame();
            const int status = shutDown();
            _exit(!said ? 13 : !heldFirst ? 11 : heldAfterKey ? 12 : status);
        });
        EXPECT_EQ(run.status, 0) << "11: did not hold, 12: held after the key\n" << run.errors;
        EXPECT_EQ(readFile(told),
                  "resumed " + old +
                      ": 100 frames run through; the game goes on at the first key\n");
        std::string text = readFile(resumed);
        EXPECT_EQ(text.rfind(header + playedLines + c.liveLines + "end frames 125 screen play ", 0),
                  0u)
            << text;
        GameRun replay = runGame("--replay " + resumed + " --fast");
        EXPECT_EQ(replay.output, "replay " + resumed + ": 125 frames, matches\n") << replay.errors;
        GameRun checked = checkRecording(resumed);
        EXPECT_EQ(checked.status, 0) << checked.output << checked.errors;
    }
    for (const std::string &path : {old, resumed, told}) std::remove(path.c_str());
}

// Only this version takes its game up again, and the new file is never one that exists:
// each refusal is one line, before any file is made, and leaves both files as they were.
TEST(Resume, RefusesAnotherVersionAndNeverOverwrites) {
    std::string old = freshPath("old.rec"), other = freshPath("other.rec"),
                older = freshPath("older.rec"), kept = freshPath("kept.rec"),
                fresh = freshPath("fresh.rec");
    writeFile(old, header + playedLines);
    writeFile(other, headerLine(5, "0.9.0") + playedLines);
    writeFile(older, "skyscree-recording 1 seed 5 version " SKYSCREE_VERSION "\n" + playedLines);
    writeFile(kept, "precious");
    struct Case {
        std::string resume, record, message;
    };
    const Case cases[] = {
        {other, fresh,
         ": not resumed: recorded by version 0.9.0, this is " SKYSCREE_VERSION
         "; a game goes on only in the version that began it\n"},
        {older, fresh,
         ": not resumed: written in format 1, and this version writes format 2; a game goes on "
         "only as it began\n"},
        {old, kept, ": not recorded: the file exists, and a recording never overwrites one\n"},
        {old, old, ": not recorded: the file exists, and a recording never overwrites one\n"},
        {fresh, kept, ": cannot read: No such file or directory\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.resume + " into " + c.record);
        GameRun run = runGame("--resume " + c.resume + " --record " + c.record);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(lineCount(run.errors), 1) << run.errors;
        EXPECT_EQ(run.errors.rfind("skyscree: ", 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        EXPECT_EQ(readFile(old), header + playedLines);
        EXPECT_EQ(readFile(kept), "precious");
        EXPECT_FALSE(std::ifstream(fresh).good()) << "a file was made";
    }
    for (const std::string &path : {old, other, older, kept}) std::remove(path.c_str());
}
