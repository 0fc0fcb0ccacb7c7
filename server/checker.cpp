#include "checker.h"

#include "server_limits.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace server {
namespace {

constexpr int cannotStart = 127;                // the child's status when exec failed
constexpr std::size_t maxReportBytes = 1 << 20; // the checker's output kept, bytes

bool writeAll(int fd, const std::string &data) {
    for (std::size_t done = 0; done < data.size();) {
        ssize_t wrote = write(fd, data.data() + done, data.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += std::size_t(wrote);
    }
    return true;
}

// The recording in a private temporary file, removed by the caller.
std::string temporaryCopy(const std::string &recording) {
    std::string path = (std::filesystem::temp_directory_path() / "skyscree-run-XXXXXX").string();
    int fd = mkstemp(path.data());
    if (fd < 0) return "";
    bool ok = writeAll(fd, recording);
    close(fd);
    if (!ok) {
        unlink(path.c_str());
        return "";
    }
    return path;
}

// In the child after fork: only async-signal-safe calls until exec.
[[noreturn]] void becomeChecker(const char *program, const char *file, int output) {
    rlimit cpu{checkerCpuSeconds, checkerCpuSeconds + 1};
    rlimit memory{checkerMemoryBytes, checkerMemoryBytes};
    setrlimit(RLIMIT_CPU, &cpu);
    setrlimit(RLIMIT_AS, &memory);
    // The server ignores SIGPIPE and a worker blocks its stop signals; the checker starts plain.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &plain, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int nothing = open("/dev/null", O_RDWR);
    dup2(nothing, 0);
    dup2(output, 1);
    dup2(nothing, 2);
    close_range(3, ~0U, 0);
    const char *argv[] = {program, "--json", file, nullptr};
    execv(program, const_cast<char *const *>(argv));
    _exit(cannotStart);
}

// Reads the child's output until it closes it or the wall time runs out.
std::string readOutput(int fd, bool &timedOut) {
    std::string output;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(checkerWallSeconds);
    char buffer[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            return output;
        }
        pollfd ready{fd, POLLIN, 0};
        int polled = poll(&ready, 1, int(left.count()));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) continue;
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return output;
        if (output.size() < maxReportBytes) output.append(buffer, std::size_t(got));
    }
}

} // namespace

CheckerRun runChecker(const std::string &program, const std::string &recording) {
    CheckerRun result;
    std::string file = temporaryCopy(recording);
    if (file.empty()) {
        result.failure = "cannot write a temporary file";
        return result;
    }
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        unlink(file.c_str());
        result.failure = "cannot make a pipe";
        return result;
    }
    pid_t child = fork();
    if (child == 0) becomeChecker(program.c_str(), file.c_str(), pipeEnds[1]);
    close(pipeEnds[1]);
    bool timedOut = false;
    std::string output = child > 0 ? readOutput(pipeEnds[0], timedOut) : "";
    close(pipeEnds[0]);
    int status = 0;
    if (child > 0) {
        if (timedOut) kill(child, SIGKILL);
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    unlink(file.c_str());
    if (child < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == cannotStart)) {
        result.failure = "cannot start the checker " + program;
        return result;
    }
    result.ran = true;
    result.report = readCheckerLine(output.substr(0, output.find('\n')));
    if (!result.report)
        result.failure = timedOut              ? "the check took too long"
                         : WIFSIGNALED(status) ? "the check ran out of time or memory"
                                               : "the checker gave no report";
    return result;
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
