// The hand-over to the console's menu, built as on the console but with a stand-in
// menu program that records what it was given; and every way out of the game built so.
#include "media/sounds.h"
#include "media/sprites.h"
#include "platform/handover.h"
#include "shell/shell.h"
#include "support.h"

#include <SDL.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const fs::path standinDir = STANDIN_DIR;
const fs::path standinMenu = standinDir / "menu";
const fs::path record = standinDir / "record.txt";

// Puts the stand-in menu, which records its arguments and working directory, in place.
void writeStandin() {
    fs::create_directories(standinDir);
    fs::copy_file(STANDIN_PROGRAM, standinMenu, fs::copy_options::overwrite_existing);
    fs::remove(record);
}

// Runs the game's start-up and shutdown in a child process; returns its exit status.
// The child ends with 99 when shutdown returned without having released the media.
int runChildThroughShutdown() {
    pid_t child = fork();
    if (child == 0) {
        if (!startUp()) _exit(98);
        int status = shutDown();
        bool released = hitSound == nullptr && heroFrames[0] == nullptr &&
                        backgroundImage == nullptr && SDL_WasInit(SDL_INIT_EVERYTHING) == 0;
        _exit(released ? status : 99);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readAll(const fs::path &path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct GameRun {
    int status;
    std::string output, errors;
};

// Runs the game built with the stand-in hand-over, headless, to its end.
GameRun runStandinGame(const std::string &environment, const std::string &arguments) {
    const fs::path out = standinDir / "out.txt", err = standinDir / "err.txt";
    std::string command = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + environment + " " +
                          STANDIN_GAME " " + arguments + " >" + out.string() + " 2>" +
                          err.string() + " </dev/null";
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readAll(out), readAll(err)};
}

} // namespace

TEST(HandOver, RunsTheMenuInItsFolderWithOnlyItsPathAsArgument) {
    writeStandin();
    EXPECT_EQ(runChildThroughShutdown(), 0); // the stand-in's own status: it replaced the game
    std::string seen = readAll(record);
    EXPECT_NE(seen.find("argc=1\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("argv0=" + standinMenu.string() + "\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("pwd=" + standinDir.string() + "\n"), std::string::npos) << seen;
}

TEST(HandOver, EndsWithStatusOneAfterShutdownWhenTheMenuCannotRun) {
    writeStandin();
    fs::remove(standinMenu);
    EXPECT_EQ(runChildThroughShutdown(), 1);
    EXPECT_FALSE(fs::exists(record));
}

// The console's launcher is gone while the game runs: a game that ends before its main loop
// still hands over, after its one line on standard error, and what it printed is kept.
TEST(HandOver, EveryEarlyWayOutHandsOverAfterItsLine) {
    writeStandin();
    const fs::path kept = standinDir / "kept.rec";
    std::ofstream(kept) << "precious";
    struct Case {
        const char *name;
        std::string environment, arguments;
        const char *line; // what the line on standard error says, or null for none
    };
    const Case cases[] = {
        {"bad command line", "", "--bogus", "unknown option --bogus"},
        {"start-up failure", "SDL_VIDEODRIVER=no-such-driver", "", "cannot start SDL"},
        {"recording refused", "", "--record " + kept.string(), "not recorded"},
        {"replay unreadable", "", "--replay " + (standinDir / "missing.rec").string(),
         "cannot read"},
        {"version", "", "--version", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(record);
        GameRun run = runStandinGame(c.environment, c.arguments);
        EXPECT_EQ(run.status, 0); // the stand-in's own: it took the game's place
        EXPECT_NE(readAll(record).find("argc=1\n"), std::string::npos) << "no hand-over";
        if (c.line) {
            EXPECT_EQ(run.errors.rfind("skyscree: ", 0), 0u) << run.errors;
            EXPECT_NE(run.errors.find(c.line), std::string::npos) << run.errors;
            EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        } else {
            EXPECT_EQ(run.errors, "");
            EXPECT_EQ(run.output.rfind("skyscree ", 0), 0u) << run.output;
        }
    }
    fs::remove(kept);
}

// SIGINT and SIGTERM end the game through its shutdown, whose black frame is the last
// shown, and the console's menu takes over.
TEST(HandOver, AStopSignalEndsTheGameThroughShutdownAndHandsOver) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        writeStandin();
        ShowingGame game = startShowingGame(STANDIN_GAME, {});
        bool running = waitForFrames(game, 2); // the main loop is running by then
        kill(game.pid, running ? signal : SIGKILL);
        bool black = false;
        int status = waitForEnd(game, black);
        ASSERT_TRUE(running) << "the game showed no title screen";
        EXPECT_EQ(status, 0); // the stand-in's own
        EXPECT_TRUE(black) << "the last frame shown was not the shutdown's black one";
        EXPECT_NE(readAll(record).find("argc=1\n"), std::string::npos) << "no hand-over";
    }
}
