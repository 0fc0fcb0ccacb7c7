// Every limit the score server keeps, with its unit, and the per-address rate limiter.
#pragma once
#include "core/pacing.h" // frameMs: one frame of play, milliseconds, as the game paces it

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

inline constexpr std::size_t maxBodyBytes = 1 << 20;         // a request's body, bytes
inline constexpr std::size_t maxHeaderBytes = 8 << 10;       // a request's header block, bytes
inline constexpr std::size_t maxUnparsedBytes = 64 << 10;    // read and not yet parsed, bytes
inline constexpr std::chrono::seconds requestTimeout{10};    // to read one whole request
inline constexpr int defaultMaxConnections = 512;            // open at once; more get 503
inline constexpr int defaultConnectionsPerAddress = 32;      // open at once from one address (/64)
inline constexpr std::chrono::milliseconds acceptPause{100}; // out of file handles: wait
inline constexpr int keptPlacesHeld = 8; // connections held to take one of the last quarter
inline constexpr std::int64_t defaultWaitingPerAddress = 20; // runs waiting from one address
inline constexpr std::int64_t defaultMaxQueued = 10000;      // runs waiting; more get 503
inline constexpr int retryAfterSeconds = 5;                  // Retry-After on a 503
inline constexpr int maxNameCodePoints = 16;                 // a player's name after NFC
inline constexpr std::int64_t playSlackPercent = 2;          // how much faster than frames x 16 ms
inline constexpr std::int64_t lateBoxMs = 10 * 60 * 1000;    // after the play time, milliseconds
// A ranked or daily run's frames off the play screen (title, menu, pause) before, between and
// after its games: past either, it counts on the open board. Enough to read the boards panel
// between games; too few to search a known seed's games offline.
inline constexpr std::int64_t maxOutsideStretchFrames = 5 * 60 * 1000 / frameMs; // 5 minutes
inline constexpr std::int64_t maxOutsideFrames = 20 * 60 * 1000 / frameMs;       // 20 minutes
inline constexpr std::int64_t tokenLifetimeMs = 7LL * 24 * 3600 * 1000;          // then "expired"
inline constexpr int defaultRequestsPerMinute = 60; // seeds, and runs, per address
inline constexpr int defaultReadsPerMinute = 600;   // board and run reads per address: 10 a second
inline constexpr std::int64_t defaultBytesPerDay = 32 << 20; // recordings kept per address a day
inline constexpr std::size_t maxLimitedAddresses = 100000;   // buckets kept; then the oldest go
inline constexpr int defaultBoardLimit = 100;                // entries in a board read
inline constexpr int maxBoardLimit = 1000;                   // entries in one board read at most
inline constexpr std::size_t maxCachedPages = 64;            // board pages kept in memory at once
inline constexpr int defaultLeaseSeconds = 60;               // a claimed job returns after this
inline constexpr int checkerCpuSeconds = 60;                 // CPU time of one checker process
inline constexpr std::size_t checkerMemoryBytes = std::size_t(1) << 30; // its address space
inline constexpr int checkerWallSeconds = 120;   // a checker still running is killed
inline constexpr int checkerNiceness = 10;       // added to a checker's: checks yield to answers
inline constexpr int idlePollMilliseconds = 200; // a worker with no job looks again
inline constexpr int databaseThreads = 64;       // requests that need the database, at once

// A token bucket per address: `capacity` requests (or bytes) a `periodMs`, as many at once.
// At most maxLimitedAddresses buckets are kept; a new address then replaces the one least
// recently seen, whose bucket has had the longest to fill up again.
struct RateLimiter {
    std::int64_t capacity = defaultRequestsPerMinute;
    std::int64_t periodMs = 60000;
    std::size_t maxAddresses = maxLimitedAddresses;
    struct Bucket {
        std::string key;
        double tokens = 0;
        std::int64_t when = 0;
    };
    std::mutex lock;
    std::list<Bucket> buckets; // most recently seen first
    std::unordered_map<std::string, std::list<Bucket>::iterator> byKey;
};

// Takes `cost` from the bucket of `key` at `nowMs`; 0 when allowed, else the seconds until it
// would be allowed again. A cost over the whole capacity is never allowed.
int takeRequest(RateLimiter &limiter, const std::string &key, std::int64_t nowMs,
                std::int64_t cost = 1);

// The part of a client's address that its limits are kept for: an IPv4 address whole (an
// IPv4-mapped IPv6 one too), an IPv6 address's first `ipv6Bits` bits: its /64, one network
// of a subscriber, or its subscriberBits, what a subscriber usually holds in all.
std::string addressGroup(const std::string &address, int ipv6Bits = 64);

// The IPv6 prefix an internet provider usually gives one subscriber (256 /64s); what the
// places and the queue kept for newcomers judge a newcomer by.
inline constexpr int subscriberBits = 56;

} // namespace server
