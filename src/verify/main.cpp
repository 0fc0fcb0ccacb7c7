// skyscree-verify: checks recordings by replaying them through the game's own frame update,
// with no display, no sound and no font.
//
//   skyscree-verify [--json] [--max-frames N] FILE...      ("-" reads standard input)
//   skyscree-verify --rules      the rules versions it replays and each game version's, as JSON
//
// One line per file on standard output; the status is the worst file's: 0 every file
// matches, 1 one differs, 2 one is cut short or is not a recording. A bad command line gets
// one line on standard error and status 2.
#include "platform/recording.h"
#include "verify/check.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// This build's version plays today's rules: a release adds its row to rulesOfGames.
static_assert(rulesOf(SKYSCREE_VERSION) == rulesVersion,
              "the game's version needs its row in rulesOfGames (play/rulesversion.h)");

namespace {

int refuse(const std::string &what) {
    std::fprintf(stderr,
                 "skyscree-verify: %s, want: skyscree-verify [--json] [--max-frames N] FILE... "
                 "or skyscree-verify --rules\n",
                 what.c_str());
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 2 && std::strcmp(argv[1], "--rules") == 0) {
        std::string line = rulesLine() + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    bool json = false;
    int64_t maxFrames = 0; // 0: every frame the recording counts
    int first = 1;
    // Options come before the files; "--" ends them, for a file whose name starts with '-'.
    for (; first < argc && argv[first][0] == '-' && argv[first][1] != '\0'; first++) {
        if (std::strcmp(argv[first], "--") == 0) {
            first++;
            break;
        }
        if (std::strcmp(argv[first], "--rules") == 0) {
            return refuse("--rules takes no other option and no file");
        } else if (std::strcmp(argv[first], "--json") == 0) {
            json = true;
        } else if (std::strcmp(argv[first], "--max-frames") == 0 && first + 1 < argc) {
            char *end = nullptr;
            errno = 0;
            maxFrames = std::strtoll(argv[++first], &end, 10);
            if (errno != 0 || *end != '\0' || end == argv[first] || maxFrames < 1)
                return refuse(std::string("--max-frames takes a whole number from 1, not ") +
                              argv[first]);
        } else {
            return refuse(std::string("unknown option ") + argv[first]);
        }
    }
    if (first >= argc) return refuse("no file given");
    int status = 0;
    std::string text;
    for (int i = first; i < argc; i++) {
        const char *file = argv[i];
        const bool standardInput = std::strcmp(file, "-") == 0;
        std::string problem;
        bool read = standardInput ? readRecordingInput(text, problem)
                                  : readRecordingFile(file, text, problem);
        Check check = read ? checkRecording(file, text, SKYSCREE_VERSION, maxFrames)
                           : unreadable(file, problem);
        std::string line = (json ? jsonLine(check) : plainLine(check)) + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
        status = std::max(status, statusOf(check.verdict));
    }
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "skyscree-verify: cannot write the verdicts: %s\n",
                     std::strerror(errno));
        return 2;
    }
    return status;
}
