// The score server's answers: the API under /api/ and the browser site beside it.
#pragma once
#include "server_limits.h"
#include "store.h"

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace server {

// How a run's address ends to ask for its recording instead of the run (/api/runs/ID.rec).
inline constexpr const char *recordingEnd = ".rec";

// A board page as last answered.
struct KeptPage {
    // Its whole answer, as an HTTP/1.1 GET kept alive is sent it (most reads are those): made
    // once when the page is kept, and written as it is.
    std::shared_ptr<const std::string> answer;
    std::int64_t madeMs = 0;                 // when it was read from the database
    std::list<std::string>::iterator inUses; // its place in PageCache::uses
};

// Board pages as last answered, served from memory until the database changes or they are
// maxPageAgeMs old, whatever the database tells; at most maxCachedPages, the page read longest
// ago let go first. Only for a back end that tells its changes cheaply (Database::changeMark).
struct PageCache {
    std::mutex lock;
    std::optional<std::int64_t> mark;                // the database's mark they were made at
    std::unordered_map<std::string, KeptPage> pages; // "board limit offset after" to the page
    std::list<std::string> uses;                     // the pages' keys, the last read first
};

// What every handler shares.
struct Board {
    Database *db = nullptr;
    std::string key;         // the board's secret key: signs tokens, makes the day's seed
    std::string addressSalt; // made at start-up; addresses are kept only hashed with it
    RateLimiter seedLimits;  // per address, on POST /api/seeds and /api/daily
    RateLimiter runLimits;   // per address, on POST /api/runs
    RateLimiter readLimits;  // per address, on GET and HEAD of /api/boards/ and /api/runs/
    RateLimiter keptBytes;   // per address, the recordings' bytes kept in a day
    std::string site;        // the browser site's folder, or "" for none
    std::string csp;         // the site's Content-Security-Policy
    std::int64_t maxQueued = defaultMaxQueued; // runs waiting to be checked; more get 503
    std::int64_t waitingPerAddress = defaultWaitingPerAddress; // from one address; more get 429
    std::uint32_t testSeed = 0; // every token's seed, daily too, for tests; 0 for the real ones
    PageCache pages;            // board pages answered since the last change
};

// One request as read.
struct Request {
    std::string method;
    std::string target; // path and query, as sent
    std::string body;
    std::string client;         // the client's address (X-Real-IP behind the trusted proxy)
    std::string limitKey;       // its address group as the limits know it (limitKey), or ""
    bool foreignOrigin = false; // sent with an Origin that is not the board's own (another site)
    std::string token;          // the seed token a run is sent with (X-Seed-Token), or ""
    unsigned version = 11;      // the HTTP version, 10 or 11, which the answer is sent in
    bool keepAlive = true;      // the connection stays open after the answer
};

// One answer.
struct Response {
    int status = 200;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// What the rate limits keep a client's address group under: a keyed hash, so that no address a
// sender picks can aim at a bucket of the limits' table. A connection works it out once.
std::string limitKey(const Board &board, const std::string &client);

// Answers a request.
Response handle(Board &board, const Request &request);

// The answer's bytes when it needs no database (the site's files, seeds, a board page kept
// since the last change), else none: then handle() answers it, on a thread that may wait.
std::shared_ptr<const std::string> answerWithoutDatabase(Board &board, const Request &request);

// An answer as it is sent: the status line; Server, Content-Type, the answer's own headers,
// Content-Length and, when it is not the version's default, Connection; then the body, but to
// HEAD. Every answer the server sends is made here, so its headers are written in one place.
std::string answerBytes(const Response &response, unsigned version, bool keepAlive, bool head);

// A JSON error answer {"error": WHY}; 429 and 503 carry Retry-After.
Response errorResponse(int status, const std::string &why, int retryAfter = 0);

// The client's address: the peer's, or the X-Real-IP it sends when the peer is the trusted
// proxy.
std::string clientAddress(const std::string &peer, const std::string &realIp,
                          const std::string &trustedProxy);

// A path's or query's %XX escapes decoded ('+' as a space in a query); nothing when malformed.
std::optional<std::string> percentDecoded(const std::string &text, bool query);

// The site's answer for GET or HEAD of `path` under `folder` (site.cpp).
Response siteFile(const Board &board, const std::string &path);

} // namespace server
