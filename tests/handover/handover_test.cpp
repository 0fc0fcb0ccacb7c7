// The hand-over to the console's menu, built as on the console but with a stand-in
// menu program that records what it was given.
#include "media/sounds.h"
#include "media/sprites.h"
#include "platform/handover.h"
#include "shell/shell.h"
#include "support.h"

#include <SDL.h>
#include <cstdio>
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
        resetGlobals();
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
