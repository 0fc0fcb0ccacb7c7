/*
 * Makes and checks signed tokens, and derives seeds, from HMACs under one key. makeToken joins
 * board, seed, issue time and a random nonce with dots and appends the MAC of that text; readToken
 * splits the text, parses it, then signs the received body again and compares. Seeds and token
 * hashes use the same key over texts with their own wording, so the uses stay apart. Nothing is
 * stored between calls.
 */
#include "tokens.h"

#include <charconv>
#include <ctime>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <stdexcept>
#include <vector>

namespace server {
namespace {

std::string hex(const unsigned char *bytes, std::size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// Takes the whole text or fails: "12x" stops before the end, and a value too large for Number, or
// a minus sign for an unsigned one, is an error.
template <typename Number> bool readNumber(const std::string &text, Number &out) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Empty parts are kept, so the count is always one more than the dots: "" gives one part and
// "...." five.
std::vector<std::string> splitDots(const std::string &text) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == '.')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// The board's word first ("ranked.SEED.ISSUED.NONCE.MAC").
std::string signedPart(const Token &token, const std::string &nonce) {
    return std::string(info(token.board).word) + "." + std::to_string(token.seed) + "." +
           std::to_string(token.issuedMs) + "." + nonce;
}

// The board a token's first part names; tokens given before they carried its word say r or d.
std::optional<BoardKind> tokenBoard(const std::string &part) {
    if (part == "r") return BoardKind::ranked;
    if (part == "d") return BoardKind::daily;
    std::optional<BoardKind> board = readBoardKind(part);
    if (!board || info(*board).seed == SeedMaker::none) return std::nullopt;
    return board;
}

std::string formatTime(std::int64_t ms, const char *format) {
    std::time_t seconds = std::time_t(ms / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    // The longer format writes 20 characters for a four-digit year, which fits with its closing
    // zero.
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

} // namespace

std::string randomHex(int count) {
    std::vector<unsigned char> bytes(count);
    if (RAND_bytes(bytes.data(), count) != 1) throw std::runtime_error("no random bytes");
    return hex(bytes.data(), bytes.size());
}

std::string sha256Hex(const std::string &data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr);
    return hex(digest, size);
}

std::string hmacHex(const std::string &key, const std::string &data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha256(), key.data(), int(key.size()),
         reinterpret_cast<const unsigned char *>(data.data()), data.size(), digest, &size);
    return hex(digest, size);
}

std::string makeToken(const std::string &key, const Token &token) {
    // Eight random bytes, 16 hex digits, make two tokens for the same seed and millisecond differ.
    std::string body = signedPart(token, randomHex(8));
    return body + "." + hmacHex(key, body);
}

std::optional<Token> readToken(const std::string &key, const std::string &text) {
    std::vector<std::string> parts = splitDots(text);
    // The count is checked first, as parts[0] to parts[4] are read without a bounds check.
    std::optional<BoardKind> board = parts.size() == 5 ? tokenBoard(parts[0]) : std::nullopt;
    if (!board) return std::nullopt;
    Token token;
    token.board = *board;
    if (!readNumber(parts[1], token.seed) || !readNumber(parts[2], token.issuedMs))
        return std::nullopt;
    // Cut from the received text, not rebuilt by signedPart, which would turn an old "r" into
    // "ranked" and change the MAC.
    std::string body = text.substr(0, text.rfind('.'));
    std::string expected = hmacHex(key, body);
    const std::string &given = parts[4];
    // The lengths must match first, since CRYPTO_memcmp reads expected.size() bytes from both; its
    // time doesn't depend on where they differ.
    if (given.size() != expected.size() ||
        CRYPTO_memcmp(given.data(), expected.data(), expected.size()) != 0)
        return std::nullopt;
    return token;
}

std::string tokenHash(const std::string &key, const std::string &token) {
    return hmacHex(key, "kept token " + token);
}

std::uint32_t periodSeed(const std::string &key, BoardKind board, const std::string &period) {
    std::string mac = hmacHex(key, std::string(info(board).word) + " seed " + period);
    // Eight hex digits are 32 bits and the mask drops the top one: ffffffff gives 2147483647,
    // while 80000000 gives 0, which the next line turns into 1.
    std::uint32_t seed = std::uint32_t(std::stoul(mac.substr(0, 8), nullptr, 16)) & 0x7fffffffu;
    return seed == 0 ? 1 : seed;
}

std::uint32_t randomSeed() {
    std::uint32_t seed = std::uint32_t(std::stoul(randomHex(4), nullptr, 16)) & 0x7fffffffu;
    return seed == 0 ? 1 : seed;
}

std::string periodName(Period period, std::int64_t ms) {
    return period == Period::day ? utcDay(ms) : "";
}

std::string utcDay(std::int64_t ms) {
    return formatTime(ms, "%Y-%m-%d");
}
std::string utcTime(std::int64_t ms) {
    return formatTime(ms, "%Y-%m-%dT%H:%M:%SZ");
}

} // namespace server
