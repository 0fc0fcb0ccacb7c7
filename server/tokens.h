// Seed tokens signed with the board's key, the period's seed, and the hashing they share.
#pragma once
#include "words.h"

#include <cstdint>
#include <optional>
#include <string>

namespace server {

// What a token vouches for: a seed given out at a time, for a board with tokens (one with a
// period counts on the board of the period it was issued in).
struct Token {
    BoardKind board = BoardKind::ranked;
    std::uint32_t seed = 0;    // the seed the recording must start from
    std::int64_t issuedMs = 0; // when it was given out, milliseconds since 1970 UTC
};

// `count` random bytes from OpenSSL as lowercase hex.
std::string randomHex(int count);

// SHA-256 of `data` as lowercase hex.
std::string sha256Hex(const std::string &data);

// HMAC-SHA-256 of `data` under `key` as lowercase hex.
std::string hmacHex(const std::string &key, const std::string &data);

// A fresh signed token for `token`.
std::string makeToken(const std::string &key, const Token &token);

// The token's contents when its signature is the board's, else nothing.
std::optional<Token> readToken(const std::string &key, const std::string &text);

// What the database keeps of a token: its HMAC under the key, so that a copy of the database
// alone lets no one submit in another player's session.
std::string tokenHash(const std::string &key, const std::string &token);

// A board's seed for one of its periods (the daily board's for "YYYY-MM-DD"), from the
// board's key: unknown before the period.
std::uint32_t periodSeed(const std::string &key, BoardKind board, const std::string &period);

// The name of the period that `ms` since 1970 falls in, for a board of that period.
std::string periodName(Period period, std::int64_t ms);

// A random seed for the ranked board, 1 to 2^31 - 1.
std::uint32_t randomSeed();

// The UTC date "YYYY-MM-DD" and time "YYYY-MM-DDTHH:MM:SSZ" of `ms` since 1970.
std::string utcDay(std::int64_t ms);
std::string utcTime(std::int64_t ms);

} // namespace server
