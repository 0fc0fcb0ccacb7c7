// Every limit the score server keeps, with its unit, and the per-address rate limiter.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

inline constexpr std::size_t maxBodyBytes = 1 << 20;      // a request's body, bytes
inline constexpr std::size_t maxHeaderBytes = 8 << 10;    // a request's header block, bytes
inline constexpr std::chrono::seconds requestTimeout{10}; // to read one whole request
inline constexpr int defaultMaxConnections = 512;         // open at once; more get 503
inline constexpr std::int64_t defaultMaxQueued = 10000;   // runs waiting; more get 503
inline constexpr int retryAfterSeconds = 5;               // Retry-After on a 503
inline constexpr int maxNameCodePoints = 16;              // a player's name after NFC
inline constexpr std::int64_t frameMs = 16;               // one frame of play, milliseconds
inline constexpr std::int64_t playSlackPercent = 2;       // how much faster than frames x 16 ms
inline constexpr std::int64_t lateBoxMs = 10 * 60 * 1000; // after the play time, milliseconds
inline constexpr std::int64_t tokenLifetimeMs = 7LL * 24 * 3600 * 1000; // then "expired"
inline constexpr int defaultRequestsPerMinute = 60; // seeds, and runs, per address
inline constexpr int defaultBoardLimit = 100;       // entries in a board read
inline constexpr int maxBoardLimit = 1000;          // entries in one board read at most
inline constexpr std::size_t maxCachedPages = 64;   // board pages kept in memory at once
inline constexpr int defaultLeaseSeconds = 60;      // a claimed job returns after this
inline constexpr int checkerCpuSeconds = 60;        // CPU time of one checker process
inline constexpr std::size_t checkerMemoryBytes = std::size_t(1) << 30; // its address space
inline constexpr int checkerWallSeconds = 120;   // a checker still running is killed
inline constexpr int checkerNiceness = 10;       // added to a checker's: checks yield to answers
inline constexpr int idlePollMilliseconds = 200; // a worker with no job looks again
inline constexpr int writingThreads = 64;        // requests that may write, answered at once

// A token bucket per address: `perMinute` requests a minute, as many at once.
struct RateLimiter {
    int perMinute = defaultRequestsPerMinute;
    std::mutex lock;
    std::unordered_map<std::string, std::pair<double, std::int64_t>> buckets; // tokens, when
};

// Takes one request from the bucket of `key` at `nowMs`; 0 when allowed, else the seconds
// until one is allowed again.
int takeRequest(RateLimiter &limiter, const std::string &key, std::int64_t nowMs);

} // namespace server
