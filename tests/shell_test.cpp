/*
 * Checks start-up, the command line and the ways the game ends, partly in this process and partly
 * from outside. The fixture tests and the seed test call the game's functions directly and read
 * its globals, while the others start the built binary and judge it by exit status, printed text
 * or the frames it shows. runGame carries the command-line and failed start-up runs: it goes
 * through a shell, waits for the end and hands back a GameRun to compare.
 */
#include "core/state.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "shell/options.h"
#include "shell/shell.h"
#include "support.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

TEST_F(GameTest, StartUpFillsTheTableAndOpensOnTheTitle) {
    EXPECT_EQ(highScores, (std::vector<int32_t>{1000, 800, 600, 400, 200}));
    EXPECT_EQ(screenState, Intro);
    EXPECT_EQ(quitRequested, 0);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->w, 320);
    EXPECT_EQ(screen->h, 240);
    EXPECT_EQ(screen->format->BitsPerPixel, 16);
}

TEST_F(GameTest, ButtonsWithoutARoleChangeNothingOnTheTitle) {
    for (int button : {1, 3, 5, 7, 10, 11, 18}) {
        pushButton(button, true);
        pushButton(button, false);
    }
    runFrame();
    EXPECT_EQ(screenState, Intro);
}

namespace {

// The status is the exit code, or -1 when the shell that ran the command did not exit normally.
struct GameRun {
    int status;
    std::string errors;
    std::string output;
};

// Reads from the current position to the end and leaves closing to the caller. A line longer than
// 255 characters arrives in several pieces that join up again unchanged.
std::string readAll(FILE *file) {
    std::array<char, 256> buffer;
    std::string text;
    while (fgets(buffer.data(), buffer.size(), file)) text += buffer.data();
    return text;
}

// Runs the real game binary with the given environment and arguments and collects its
// standard output and error.
GameRun runGame(const std::string &environment, const std::string &arguments = "") {
    // mkstemp writes the chosen name over the X's, so this has to be a writable array.
    char errorsPath[] = "/tmp/skyscree-errors-XXXXXX";
    int errorsFile = mkstemp(errorsPath);
    // The shell parses this line, so the environment must be written as NAME=value words, and
    // quotes in the arguments group or pass empty words as at a prompt.
    std::string command =
        environment + " " GAME_BINARY " " + arguments + " 2>" + errorsPath + " </dev/null";
    FILE *pipe = popen(command.c_str(), "r");
    // Output is drained before pclose waits, or a child filling the pipe would never end. Errors
    // go to a file, so they cannot block it meanwhile.
    std::string output = readAll(pipe);
    int status = pclose(pipe);
    // The shell opened the file by its path, so this descriptor still stands at offset 0 and reads
    // everything from the start.
    FILE *errors = fdopen(errorsFile, "r");
    std::string errorText = readAll(errors);
    std::fclose(errors);
    unlink(errorsPath);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, errorText, output};
}

} // namespace

TEST(CommandLine, HelpAndVersionPrintAndEnd) {
    GameRun help = runGame("", "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.errors, "");
    for (const char *mention : {"--seed N", "--record FILE", "--replay FILE", "--fast",
                                "Backspace, Right Shift", "F11 or Alt+Enter", "RB / LB"})
        EXPECT_NE(help.output.find(mention), std::string::npos) << mention;

    GameRun version = runGame("", "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "skyscree " SKYSCREE_VERSION "\n");
}

TEST(CommandLine, RefusesWhatItCannotTakeWithOneLine) {
    struct Case {
        const char *arguments, *message;
    };
    // Each message is only a part of the expected line. The shell strips the quotes from ' 3', so
    // the value keeps its leading space and the message shows two spaces after "not".
    const Case cases[] = {
        {"--bogus", "unknown option --bogus"},
        {"stray", "unexpected argument stray"},
        {"--seed", "option needs a value: --seed"},
        {"--seed twelve", "--seed wants a whole number from 0 to 4294967295, not twelve"},
        {"--seed 12x", "not 12x"},
        {"--seed -3", "not -3"},
        {"--seed ' 3'", "not  3"},
        {"--seed 4294967296", "not 4294967296"},
        {"--seed 99999999999999999999999", "not 99999999999999999999999"},
        {"--fast", "--fast needs --replay"},
        {"--record a --replay b", "cannot be used together"},
        {"--record ''", "--record wants a file name, not an empty one"},
        {"--replay '' --fast", "--replay wants a file name, not an empty one"},
        {"--record=", "--record wants a file name"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        GameRun run = runGame("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy", c.arguments);
        EXPECT_EQ(run.status, 2);
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(run.errors.rfind("skyscree: ", 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    }
}

TEST(CommandLine, SeedsTakeTheWholeUnsignedRange) {
    struct Case {
        const char *text;
        bool good;
        uint32_t seed;
    };
    const Case cases[] = {
        {"0", true, 0},   {"4294967295", true, 4294967295u},
        {"007", true, 7}, {"4294967296", false, 0},
        {"", false, 0},   {"+1", false, 0},
        {"1 ", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // A value no case expects, so a parse that reports success without storing a seed fails
        // below.
        uint32_t seed = 12345;
        EXPECT_EQ(parseSeed(c.text, seed), c.good);
        if (c.good) {
            EXPECT_EQ(seed, c.seed);
        }
    }
}

TEST(StartUpFailure, EndsWithStatusTwoAndSaysWhatFailed) {
    GameRun run = runGame("SDL_VIDEODRIVER=no-such-driver SDL_AUDIODRIVER=dummy");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors.rfind("skyscree: cannot ", 0), 0u) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
}

// A stop signal ends the game through its shutdown, whose black frame is the last shown, and
// then the process by that signal, as it ends any program; a closed terminal's SIGHUP too.
TEST(Signals, EndTheGameThroughShutdownThenTheProcess) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        ShowingGame game = startShowingGame(GAME_BINARY, {});
        bool running = waitForFrames(game, 2); // the main loop is running by then
        // A game that never showed its frames is killed outright, so that the wait below can end.
        // The assertion comes after the wait because it leaves the test at once.
        kill(game.pid, running ? signal : SIGKILL);
        bool black = false;
        int status = waitForEnd(game, black);
        ASSERT_TRUE(running) << "the game showed no title screen";
        // For example 143 for SIGTERM, which is signal 15, and 130 for SIGINT, which is 2.
        EXPECT_EQ(status, 128 + signal);
        EXPECT_TRUE(black) << "the last frame shown was not the shutdown's black one";
    }
}
