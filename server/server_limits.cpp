/*
 * Limits each key's rate with a token bucket, refilled only when the key is next seen. The map
 * points into the list of buckets, so both change under one lock. addressGroup makes one text for
 * addresses that share a limit.
 */
#include "server_limits.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cmath>

namespace server {

int takeRequest(RateLimiter &limiter, const std::string &key, std::int64_t nowMs,
                std::int64_t cost) {
    std::lock_guard guard(limiter.lock);
    double capacity = double(limiter.capacity);
    double perMs = capacity / double(limiter.periodMs);
    auto found = limiter.byKey.find(key);
    if (found == limiter.byKey.end()) {
        if (limiter.buckets.size() >= limiter.maxAddresses) {
            // The map entry goes first, as its key is read from the bucket that pop_back destroys.
            limiter.byKey.erase(limiter.buckets.back().key);
            limiter.buckets.pop_back();
        }
        limiter.buckets.push_front({key, capacity, nowMs});
        found = limiter.byKey.emplace(key, limiter.buckets.begin()).first;
    } else {
        // Splicing moves the node and keeps the iterator in byKey valid.
        limiter.buckets.splice(limiter.buckets.begin(), limiter.buckets, found->second);
    }
    RateLimiter::Bucket &bucket = *found->second;
    // At 60 per 60000 ms, 5000 ms adds 5 tokens; a clock that steps back adds none.
    bucket.tokens = std::min(
        capacity, bucket.tokens + double(std::max<std::int64_t>(0, nowMs - bucket.when)) * perMs);
    bucket.when = nowMs;
    double wanted = double(cost);
    if (bucket.tokens >= wanted) {
        bucket.tokens -= wanted;
        return 0;
    }
    // At that rate, 0.4 tokens and a cost of 1 give 600 ms, rounded up to 1 second.
    double waitMs = (std::min(wanted, capacity) - bucket.tokens) / perMs;
    if (wanted > capacity) waitMs = double(limiter.periodMs);
    return std::max(1, int(std::ceil(waitMs / 1000.0)));
}

std::string addressGroup(const std::string &address, int ipv6Bits) {
    unsigned char bytes[16];
    if (inet_pton(AF_INET6, address.c_str(), bytes) != 1) return address;
    static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::equal(mapped, mapped + 12, bytes)) {
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, bytes + 12, text, sizeof text);
        return text;
    }
    // With 56 bits, bytes 7 to 15 become zero.
    for (int bit = ipv6Bits; bit < 128; ++bit) bytes[bit / 8] &= ~(0x80 >> (bit % 8));
    char text[INET6_ADDRSTRLEN];
    inet_ntop(AF_INET6, bytes, text, sizeof text);
    return std::string(text) + "/" + std::to_string(ipv6Bits);
}

} // namespace server
