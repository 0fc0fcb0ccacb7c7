// The server's clock: the real time, moved on by a test's offset when one is given.
#pragma once
#include <cstdint>
#include <string>

namespace server {

// Milliseconds since 1970 UTC, plus the offset in the clock file when one is set.
std::int64_t nowMs();

// Reads the offset (milliseconds, one number) from `path` at every reading of the clock;
// only for tests, which move time on rather than wait.
void useClockOffsetFile(const std::string &path);

} // namespace server
