#include "clock.h"

#include <chrono>
#include <fstream>

namespace server {
namespace {
std::string offsetFile; // set once at start-up, before any thread reads the clock
}

std::int64_t nowMs() {
    std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    if (offsetFile.empty()) return now;
    std::ifstream file(offsetFile);
    std::int64_t offset = 0;
    file >> offset;
    return now + offset;
}

void useClockOffsetFile(const std::string &path) {
    offsetFile = path;
}

} // namespace server
