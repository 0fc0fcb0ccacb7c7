#include "platform/controls.h"
#include "shell/shell.h"
#include "shell/state.h"
#include "support.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

TEST(Pacing, SleepsOutTheRestOfTheBudget) {
    struct Case {
        uint32_t start, now, sleep;
    };
    const Case cases[] = {
        {1000, 1010, 6},     // 10 ms used
        {1000, 1016, 1},     // exactly the budget: still one millisecond
        {1000, 1017, 0},     // overrun: no sleep
        {1000, 1500, 0},     // long overrun
        {1000, 1000, 16},    // nothing used yet
        {0xFFFFFFFAu, 4, 6}, // 10 ms across the wrap of the tick count
        {0xFFFFFFF0u, 0, 1}, // 16 ms across the wrap
        {0xFFFFFFF0u, 1, 0}, // 17 ms across the wrap
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " now " << c.now);
        EXPECT_EQ(frameDelay(c.start, c.now), c.sleep);
    }
}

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

struct GameRun {
    int status;
    std::string errors;
};

// Runs the real game binary with the given environment and collects its standard error.
GameRun runGame(const std::string &environment) {
    std::string command = environment + " " GAME_BINARY " 2>&1 >/dev/null";
    FILE *pipe = popen(command.c_str(), "r");
    std::array<char, 256> buffer;
    std::string errors;
    while (fgets(buffer.data(), buffer.size(), pipe)) errors += buffer.data();
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, errors};
}

} // namespace

TEST(StartUpFailure, EndsWithStatusTwoAndSaysWhatFailed) {
    GameRun run = runGame("SDL_VIDEODRIVER=no-such-driver SDL_AUDIODRIVER=dummy");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors.rfind("skyscree: cannot ", 0), 0u) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
}

TEST(Signals, TerminateEndsTheGameOnAnyScreen) {
    pid_t game = fork();
    if (game == 0) {
        execl(GAME_BINARY, GAME_BINARY, static_cast<char *>(nullptr));
        _exit(127);
    }
    SDL_Delay(500); // on the title screen by now, which discards quit events
    kill(game, SIGTERM);
    int status = 0;
    pid_t ended = 0;
    for (int waited = 0; waited < 200 && ended == 0; waited++) {
        SDL_Delay(10);
        ended = waitpid(game, &status, WNOHANG);
    }
    if (ended == 0) {
        kill(game, SIGKILL);
        waitpid(game, &status, 0);
        FAIL() << "still running two seconds after SIGTERM";
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}
