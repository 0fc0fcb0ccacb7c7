// Signed tokens, the day's seed, and the per-address limits.
#include "routes.h"
#include "server_limits.h"
#include "tokens.h"

#include <gtest/gtest.h>

using namespace server;

// Calls the token, seed, rate-limit and address functions directly with fixed keys, times and
// addresses. The time is an argument in milliseconds, so a test moves the clock by passing a later
// number. Token tests make a good token, then alter it and expect nothing back. Each limiter test
// keeps one RateLimiter whose buckets carry over between calls, so the order of its calls matters.
TEST(Tokens, OnlyTheBoardsSignatureIsAccepted) {
    std::string key(64, 'k');
    Token given{BoardKind::daily, 12345, 1797433595317};
    std::string token = makeToken(key, given);
    auto read = readToken(key, token);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->board, BoardKind::daily);
    EXPECT_EQ(token.rfind("daily.12345.1797433595317.", 0), 0u) << "the board's word first";
    EXPECT_EQ(read->seed, 12345u);
    EXPECT_EQ(read->issuedMs, 1797433595317);
    EXPECT_NE(makeToken(key, given), token) << "each token is fresh";

    EXPECT_FALSE(readToken(std::string(64, 'o'), token)) << "another board's key";
    std::string otherSeed = token;
    // Characters 6 to 10, after "daily.", are the seed: 12345 becomes 12346 under the old MAC,
    // which no longer fits the body.
    otherSeed.replace(6, 5, "12346");
    EXPECT_FALSE(readToken(key, otherSeed));
    for (std::string board : {"ranked", "open", "weekly", "d", "r"}) {
        SCOPED_TRACE(board);
        // substr(5) keeps the dot after "daily". "open" and "weekly" name no board with tokens;
        // "d" still reads as the daily board, but the MAC was made over the full word.
        EXPECT_FALSE(readToken(key, board + token.substr(5))) << "another board";
    }
    // The first three have one part, five empty parts and six parts. Then comes a MAC one digit
    // short, and two texts with a good board and numbers but a one-character MAC.
    for (std::string bad :
         {std::string(""), std::string("...."), token + ".x", token.substr(0, token.size() - 1),
          std::string("ranked.1.2.3.4"), std::string("r.1.2.3.4")}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(readToken(key, bad));
    }
}

TEST(Tokens, GivenBeforeTheyCarriedTheBoardsWord) {
    // As the board signed them then: r or d for the ranked or the daily board.
    std::string key(64, 'k');
    for (auto [letter, board] : {std::pair{"r", BoardKind::ranked}, {"d", BoardKind::daily}}) {
        // Signed by hand, since makeToken writes only the full word. The MAC covers the letter, so
        // readToken must check the text as it was received.
        std::string body = std::string(letter) + ".12345.1797433595317.0011223344556677";
        std::optional<Token> read = readToken(key, body + "." + hmacHex(key, body));
        ASSERT_TRUE(read) << letter;
        EXPECT_EQ(read->board, board);
        EXPECT_EQ(read->seed, 12345u);
    }
}

TEST(Tokens, TheDaysSeedComesFromTheKeyAndTheDate) {
    std::string key(64, 'k');
    auto dailySeed = [](const std::string &key, const std::string &day) {
        return periodSeed(key, BoardKind::daily, day);
    };
    EXPECT_EQ(dailySeed(key, "2026-12-16"), dailySeed(key, "2026-12-16"));
    EXPECT_NE(dailySeed(key, "2026-12-16"), dailySeed(key, "2026-12-17"));
    EXPECT_NE(dailySeed(key, "2026-12-16"), dailySeed(std::string(64, 'j'), "2026-12-16"));
    // The same seeds as the daily board made before its board table: days already played.
    std::string mac = hmacHex(key, "daily seed 2026-12-16");
    EXPECT_EQ(dailySeed(key, "2026-12-16"), std::stoul(mac.substr(0, 8), nullptr, 16) & 0x7fffffff);
    EXPECT_EQ(utcDay(1797433595317), "2026-12-16");
    EXPECT_EQ(utcTime(0), "1970-01-01T00:00:00Z");
}

TEST(RateLimits, ABucketPerAddressRefilledOverAMinute) {
    RateLimiter limiter;
    limiter.capacity = 3;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(takeRequest(limiter, "a", 0), 0);
    int wait = takeRequest(limiter, "a", 0);
    // Three requests a minute give one back every 20 seconds; the range leaves a second for
    // rounding.
    EXPECT_GE(wait, 19);
    EXPECT_LE(wait, 20);
    EXPECT_EQ(takeRequest(limiter, "b", 0), 0) << "another address has its own bucket";
    EXPECT_EQ(takeRequest(limiter, "a", 20000), 0) << "a third of a minute gives one back";
    EXPECT_GT(takeRequest(limiter, "a", 20000), 0);
}

TEST(RateLimits, AFullTableForgetsTheLeastRecentAddressOnly) {
    RateLimiter limiter;
    limiter.capacity = 1;
    limiter.maxAddresses = 3;
    EXPECT_EQ(takeRequest(limiter, "flooder", 0), 0);
    EXPECT_GT(takeRequest(limiter, "flooder", 0), 0);
    for (int i = 0; i < 1000; ++i) {
        takeRequest(limiter, "fresh " + std::to_string(i), 0);
        // The flooder keeps asking, so it is never the least recent: its bucket stays empty.
        EXPECT_GT(takeRequest(limiter, "flooder", 0), 0) << i;
    }
    // The flooder and the two latest newcomers remain. Both containers must agree, so a forgotten
    // address leaves nothing behind in either.
    EXPECT_EQ(limiter.buckets.size(), 3u);
    EXPECT_EQ(limiter.byKey.size(), 3u);
}

TEST(RateLimits, CostsOfManyUnits) {
    RateLimiter bytes;
    bytes.capacity = 1000;
    bytes.periodMs = 1000 * 1000;
    EXPECT_EQ(takeRequest(bytes, "a", 0, 600), 0);
    EXPECT_EQ(takeRequest(bytes, "a", 0, 600), 200) << "200 bytes short at a byte a second";
    // A refused request takes nothing: the 400 left at the start and the 200 regained in 200
    // seconds are exactly the 600 asked for.
    EXPECT_EQ(takeRequest(bytes, "a", 200000, 600), 0);
    EXPECT_EQ(takeRequest(bytes, "b", 0, 1001), 1000) << "more than the whole day never fits";
}

TEST(Addresses, LimitGroups) {
    const std::pair<const char *, const char *> cases[] = {
        {"203.0.113.9", "203.0.113.9"},
        {"::ffff:203.0.113.9", "203.0.113.9"},
        {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
        {"2001:db8:1:2:ffff::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"not an address", "not an address"},
    };
    for (auto [address, group] : cases) EXPECT_EQ(addressGroup(address), group) << address;
    // A subscriber's whole prefix: its /64s are one newcomer, or none.
    const std::pair<const char *, const char *> subscribers[] = {
        {"2001:db8:1:2:3:4:5:6", "2001:db8:1::/56"},
        {"2001:db8:1:ff:3:4:5:6", "2001:db8:1::/56"},
        {"2001:db8:1:1e0::1", "2001:db8:1:100::/56"},
        {"203.0.113.9", "203.0.113.9"},
    };
    // A /56 keeps only the high byte of the fourth group: 1e0 is 01e0 and becomes 0100, while 2
    // and ff both become 0 and share a group.
    for (auto [address, group] : subscribers)
        EXPECT_EQ(addressGroup(address, subscriberBits), group) << address;
}

TEST(Addresses, XRealIpOnlyFromTheTrustedProxy) {
    EXPECT_EQ(clientAddress("127.0.0.1", "203.0.113.9", "127.0.0.1"), "203.0.113.9");
    EXPECT_EQ(clientAddress("198.51.100.7", "203.0.113.9", "127.0.0.1"), "198.51.100.7");
    // With no proxy named, the header is ignored even from this peer; with an empty header, the
    // peer's own address stands.
    EXPECT_EQ(clientAddress("127.0.0.1", "203.0.113.9", ""), "127.0.0.1");
    EXPECT_EQ(clientAddress("127.0.0.1", "", "127.0.0.1"), "127.0.0.1");
}

TEST(Addresses, PercentDecoding) {
    EXPECT_EQ(percentDecoded("A%20b+c", true), "A b c");
    EXPECT_EQ(percentDecoded("A%20b+c", false), "A b+c");
    EXPECT_EQ(percentDecoded("%E6%9D%B1", true), "東");
    // An escape cut short, digits that aren't hex, and a sign, which a lenient number parser would
    // accept.
    for (std::string bad : {"%", "%4", "%zz", "a%-1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(percentDecoded(bad, true));
    }
}
