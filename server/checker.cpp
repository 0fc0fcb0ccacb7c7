#include "checker.h"

#include "server_limits.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace server {
namespace {

constexpr int cannotStart = 127;                // the child's status when exec failed
constexpr std::size_t maxReportBytes = 1 << 20; // the checker's output kept, bytes

// In the child after vfork, on the parent's memory: only system calls until exec, with every
// signal blocked until each has its default action again (no server handler may run here).
[[noreturn]] void becomeChecker(const char *const *argv, int input, int output) {
    rlimit cpu{checkerCpuSeconds, checkerCpuSeconds + 1};
    rlimit memory{checkerMemoryBytes, checkerMemoryBytes};
    setrlimit(RLIMIT_CPU, &cpu);
#ifndef SKYSCREE_SANITIZED_CHECKER
    setrlimit(RLIMIT_AS, &memory);
#endif
    // Checks wait in the queue anyway; requests are answered first when the core is busy.
    setpriority(PRIO_PROCESS, 0, getpriority(PRIO_PROCESS, 0) + checkerNiceness);
    // The server ignores SIGPIPE, handles its stop signals, and a worker blocks them; the
    // checker starts plain.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &plain, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int nothing = open("/dev/null", O_RDWR);
    dup2(input, 0);
    dup2(output, 1);
    dup2(nothing, 2);
    close_range(3, ~0U, 0);
    execv(argv[0], const_cast<char *const *>(argv));
    _exit(cannotStart);
}

// Gives the child the recording on `input` while reading its output from `output`, both at
// once (a child that stops reading cannot hold the server up), until the child closes its
// output or the wall time runs out.
std::string exchange(int input, const std::string &recording, int output, bool &timedOut) {
    std::string got;
    std::size_t given = 0;
    fcntl(input, F_SETFL, O_NONBLOCK);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(checkerWallSeconds);
    char buffer[4096];
    for (;;) {
        if (input >= 0 && given == recording.size()) {
            close(input);
            input = -1;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd ready[2] = {{output, POLLIN, 0}, {input, POLLOUT, 0}};
        int polled = poll(ready, input >= 0 ? 2 : 1, int(left.count()));
        if (polled <= 0) continue;
        if (input >= 0 && ready[1].revents) {
            ssize_t wrote = write(input, recording.data() + given, recording.size() - given);
            if (wrote > 0)
                given += std::size_t(wrote);
            else if (errno != EINTR && errno != EAGAIN) // the child stopped reading
                given = recording.size();
        }
        if (ready[0].revents) {
            ssize_t count = read(output, buffer, sizeof buffer);
            if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (count <= 0) break;
            if (got.size() < maxReportBytes) got.append(buffer, std::size_t(count));
        }
    }
    if (input >= 0) close(input);
    return got;
}

// What a child process gave on its standard output, and how it ended.
struct ChildRun {
    std::string failure; // why it was not started, when it was not
    bool started = false;
    bool timedOut = false;
    int status = 0; // waitpid's
    std::string output;
};

// Runs the checker with argv under its limits, giving it input on its standard input.
ChildRun runChild(const char *const *argv, const std::string &input) {
    ChildRun run;
    run.failure = "cannot make a pipe";
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return run;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return run;
    }
    run.failure = "cannot start the checker " + std::string(argv[0]);
    // vfork rather than fork: the child borrows the server's memory until it execs. After a
    // fork, the server's first write to each page it shares with the child copies the page;
    // under a stream of runs that cost the server more CPU than all its other work.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    pid_t child = vfork();
    if (child == 0) becomeChecker(argv, in[0], out[1]);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    close(in[0]);
    close(out[1]);
    if (child > 0)
        run.output = exchange(in[1], input, out[0], run.timedOut);
    else
        close(in[1]);
    close(out[0]);
    if (child < 0) return run;
    if (run.timedOut) kill(child, SIGKILL);
    while (waitpid(child, &run.status, 0) < 0 && errno == EINTR) {
    }
    run.started = !(WIFEXITED(run.status) && WEXITSTATUS(run.status) == cannotStart);
    if (run.started) run.failure.clear();
    return run;
}

} // namespace

CheckerRun runChecker(const std::string &program, const std::string &recording,
                      std::int64_t maxFrames) {
    CheckerRun result;
    // Made before vfork: the child may not allocate.
    std::string limit = std::to_string(maxFrames);
    const char *plain[] = {program.c_str(), "--json", "-", nullptr};
    const char *bounded[] = {program.c_str(), "--json", "--max-frames",
                             limit.c_str(),   "-",      nullptr};
    ChildRun run = runChild(maxFrames > 0 ? bounded : plain, recording);
    if (!run.started) {
        result.failure = run.failure;
        return result;
    }
    result.ran = true;
    result.report = readCheckerLine(run.output.substr(0, run.output.find('\n')));
    if (!result.report)
        result.failure = run.timedOut              ? "the check took too long"
                         : WIFSIGNALED(run.status) ? "the check ran out of time or memory"
                                                   : "the checker gave no report";
    return result;
}

std::optional<std::vector<std::string>> checkerVersions(const std::string &program) {
    const char *argv[] = {program.c_str(), "--rules", nullptr};
    ChildRun run = runChild(argv, "");
    if (!run.started || !WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) return std::nullopt;
    return readCheckerRules(run.output.substr(0, run.output.find('\n')));
}

std::string findChecker() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "";
    for (const auto &folder : {self.parent_path(), self.parent_path().parent_path()}) {
        std::filesystem::path candidate = folder / "skyscree-verify";
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return "";
}

} // namespace server
