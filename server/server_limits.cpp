#include "server_limits.h"

#include <algorithm>
#include <cmath>

namespace server {

int takeRequest(RateLimiter &limiter, const std::string &key, std::int64_t nowMs) {
    std::lock_guard guard(limiter.lock);
    double capacity = limiter.perMinute;
    double perMs = capacity / 60000.0;
    // A full map is dropped whole rather than grown without end: the limits start afresh.
    if (limiter.buckets.size() > 100000) limiter.buckets.clear();
    auto [it, fresh] = limiter.buckets.try_emplace(key, capacity, nowMs);
    auto &[tokens, when] = it->second;
    if (!fresh)
        tokens = std::min(capacity, tokens + std::max<std::int64_t>(0, nowMs - when) * perMs);
    when = nowMs;
    if (tokens >= 1.0) {
        tokens -= 1.0;
        return 0;
    }
    return std::max(1, int(std::ceil((1.0 - tokens) / perMs / 1000.0)));
}

} // namespace server
