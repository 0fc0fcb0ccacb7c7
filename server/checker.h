// Runs the recording checker, skyscree-verify, as a child process with limits.
#pragma once
#include "rules.h"

#include <optional>
#include <string>
#include <vector>

namespace server {

// What one checker process gave.
struct CheckerRun {
    bool ran = false;                    // false: the checker could not be started here
    std::optional<CheckerReport> report; // its JSON line, when it gave one
    std::string failure;                 // why there is no report
};

// Checks `recording` with `program --json -`, given on its standard input (no file is left
// behind when the server is killed), limited in CPU time, memory and wall time, and to
// `maxFrames` frames when above 0.
CheckerRun runChecker(const std::string &program, const std::string &recording,
                      std::int64_t maxFrames = 0);

// The game versions the checker replays, as `program --rules` lists them; nothing when it
// cannot be run or gives no such list.
std::optional<std::vector<std::string>> checkerVersions(const std::string &program);

// The checker beside the server's own program (its folder or the one above), or "".
std::string findChecker();

} // namespace server
