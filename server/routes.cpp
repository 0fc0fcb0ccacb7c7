#include "routes.h"

#include "clock.h"
#include "names.h"
#include "queue.h"
#include "tokens.h"

#include <boost/beast/http/status.hpp>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>

namespace server {
namespace {

using json = nlohmann::json;
using Query = std::map<std::string, std::string>;

Response jsonResponse(int status, const json &body) {
    return {status, "application/json", body.dump(), {}};
}

// No page may frame an answer (frame-ancestors works only as a header, not in a <meta>).
void addSafetyHeaders(const Board &board, Response &response) {
    response.headers.emplace_back("Content-Security-Policy",
                                  board.csp + "; frame-ancestors 'none'");
    response.headers.emplace_back("X-Frame-Options", "DENY");
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
}

// The bytes of an answer to `request`, shared with the write that sends them.
std::shared_ptr<const std::string> madeFor(const Response &response, const Request &request) {
    return std::make_shared<const std::string>(
        answerBytes(response, request.version, request.keepAlive, request.method == "HEAD"));
}

// Gives nothing only when an escape is malformed; an address without "?" gives an empty map.
// "?name=Ann&token=" gives name "Ann" and an empty token.
std::optional<Query> readQuery(const std::string &target) {
    Query query;
    std::size_t mark = target.find('?');
    if (mark == std::string::npos) return query;
    std::string rest = target.substr(mark + 1);
    std::size_t at = 0;
    // The last pair has no "&" after it, so end becomes the size and the next start lies one past
    // it, which ends the loop: for "a=1", end is 3 and at becomes 4.
    while (at <= rest.size()) {
        std::size_t end = rest.find('&', at);
        if (end == std::string::npos) end = rest.size();
        std::string pair = rest.substr(at, end - at);
        std::size_t equals = pair.find('=');
        // Without "=", equals is npos and the whole pair is the name, with an empty value.
        auto name = percentDecoded(pair.substr(0, equals), true);
        auto value =
            percentDecoded(equals == std::string::npos ? "" : pair.substr(equals + 1), true);
        if (!name || !value) return std::nullopt;
        // Of a repeated name the last value stays.
        if (!name->empty()) query[*name] = *value;
        at = end + 1;
    }
    return query;
}

// A missing value gives `otherwise`, while a malformed one gives nothing, so that the caller can
// answer 400. from_chars takes no spaces or plus sign and reports overflow as an error; the end
// must be reached too, so "10x" is refused.
std::optional<int> readCount(const Query &query, const std::string &name, int otherwise, int most) {
    auto found = query.find(name);
    if (found == query.end()) return otherwise;
    int value = -1;
    auto [end, error] =
        std::from_chars(found->second.data(), found->second.data() + found->second.size(), value);
    if (error != std::errc() || end != found->second.data() + found->second.size() || value < 0 ||
        value > most)
        return std::nullopt;
    return value;
}

// Lower case only, and at most 64 characters, the length of a SHA-256 in hex.
bool isHex(const std::string &text) {
    return !text.empty() && text.size() <= 64 &&
           text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The rate limit of `limits` for the request's address; 0 when it may go on.
int rateLimited(Board &board, RateLimiter &limits, const Request &request, std::int64_t cost = 1) {
    return takeRequest(
        limits, request.limitKey.empty() ? limitKey(board, request.client) : request.limitKey,
        nowMs(), cost);
}

// The board a token of `kind` issued at `ms` counts on: the one of its period.
BoardName boardOf(BoardKind kind, std::int64_t ms) {
    return {kind, periodName(info(kind).period, ms)};
}

Response giveSeed(Board &board, BoardKind kind) {
    std::int64_t now = nowMs();
    BoardName name = boardOf(kind, now);
    std::uint32_t seed = board.testSeed ? board.testSeed
                         : info(kind).seed == SeedMaker::ofPeriod
                             ? periodSeed(board.key, kind, name.period)
                             : randomSeed();
    Token token{kind, seed, now};
    json body = {
        {"seed", token.seed},
        {"token", makeToken(board.key, token)},
        {"issued", utcTime(now)},
        {"board", text(name)},
        // The rules of time the run is held to, for the page to tell its player.
        {"timeBox", {{"frameMs", frameMs}, {"lateMs", lateBoxMs}}},
        {"outsidePlay", {{"longest", maxOutsideStretchFrames}, {"total", maxOutsideFrames}}}};
    if (info(kind).period == Period::day) body["day"] = name.period;
    return jsonResponse(200, body);
}

// A run refused before any check: its verdict is kept, so a page following it gets an answer,
// but not its recording, so the board is nobody's file store.
void refuseOnArrival(NewRun &run, const std::optional<std::string> &tokenText,
                     const std::string &body) {
    run.state = RunState::refused;
    run.recording.clear();
    if (tokenText) run.id = strayRunId(run.board, *tokenText, body);
}

// The run a submission makes: where it goes and whether it is refused on arrival.
NewRun newRun(Board &board, const std::string &body, const RecordingHeader &header,
              const std::string &name, const std::optional<std::string> &tokenText) {
    NewRun run;
    run.arrivedMs = nowMs();
    run.name = name;
    run.recording = body;
    run.version = header.gameVersion;
    run.state = RunState::queued;
    if (!tokenText) {
        run.board = {BoardKind::open, ""};
        run.id = openRunId(body);
    } else {
        run.timed = true;
        run.tokenHash = tokenHash(board.key, *tokenText);
        std::optional<Token> token = readToken(board.key, *tokenText);
        run.board =
            token ? boardOf(token->board, token->issuedMs) : BoardName{BoardKind::ranked, ""};
        run.id = sessionRunId(run.board, *tokenText);
        if (token) {
            run.seed = token->seed;
            run.issuedMs = token->issuedMs;
        }
        if (!token || token->seed != header.seed) {
            run.reason = Reason::badToken;
        } else if (run.arrivedMs - token->issuedMs > tokenLifetimeMs) {
            // Kept on a device past its token's life: no longer ranked, but not lost.
            run.timed = false;
            run.board = {BoardKind::open, ""};
            run.id = openRunId(body);
            run.note = Note::expired;
        }
    }
    if (!run.reason && !checkableVersion(header.gameVersion)) run.reason = Reason::version;
    if (run.reason) refuseOnArrival(run, tokenText, body);
    return run;
}

Response takeRun(Board &board, const Request &request) {
    std::optional<Query> query = readQuery(request.target);
    if (!query) return errorResponse(400, "the address has a malformed escape");
    // Addresses end up in logs; a token there is a session anyone reading them may send for.
    if (query->count("token"))
        return errorResponse(400,
                             "the token goes in the X-Seed-Token header, never in the address");
    NameCheck name = checkName(query->count("name") ? query->at("name") : "");
    if (!name.error.empty()) return errorResponse(400, name.error);
    if (request.body.empty()) return errorResponse(400, "the recording is empty");
    if (!isRecordingText(request.body)) return errorResponse(400, "the recording is not text");
    std::string problem;
    std::optional<RecordingHeader> header = readHeader(request.body, problem);
    if (!header) return errorResponse(400, "the recording's first line: " + problem);
    // Runs are counted, and take their turns, by subscriber (an IPv6 /56): its /64s are one.
    std::string address =
        hmacHex(board.key, "address " + addressGroup(request.client, subscriberBits));
    std::int64_t waiting = jobsWaitingFrom(*board.db, address, board.waitingPerAddress);
    // The last quarter of the queue is kept for addresses with nothing waiting: a crowd of
    // addresses, each holding its own runs, cannot shut out a player whose runs were checked.
    std::int64_t room = waiting == 0 ? board.maxQueued : board.maxQueued - board.maxQueued / 4;
    if (jobsWaiting(*board.db, room) >= room)
        return errorResponse(503, "too many runs are waiting to be checked", retryAfterSeconds);
    if (waiting >= board.waitingPerAddress)
        return errorResponse(
            429,
            std::to_string(board.waitingPerAddress) +
                " of this address's runs are waiting to be checked; try again shortly",
            retryAfterSeconds);
    std::optional<std::string> token;
    if (!request.token.empty()) token = request.token;
    NewRun run = newRun(board, request.body, *header, name.name, token);
    run.address = address;
    run.turn = waiting;
    // Every run kept costs the address's day its row, a run refused on arrival too, and its
    // recording when that is kept.
    auto overKept = [&] {
        return rateLimited(board, board.keptBytes, request,
                           keptRowBytes + std::int64_t(run.recording.size()));
    };
    if (int wait = overKept())
        return errorResponse(429, "too many recordings sent today; try again later", wait);
    Stored stored = addRun(*board.db, run);
    if (stored == Stored::conflict) {
        // The token's session already holds a recording that this one does not extend.
        run.reason = Reason::badToken;
        refuseOnArrival(run, token, request.body);
        if (int wait = overKept())
            return errorResponse(429, "too many recordings sent today; try again later", wait);
        addRun(*board.db, run);
    }
    if (run.state == RunState::queued) wakeWorkers();
    std::optional<RunRecord> kept = findRun(*board.db, run.id);
    if (!kept) return errorResponse(503, "the run could not be stored", retryAfterSeconds);
    return jsonResponse(
        202, {{"id", kept->id}, {"state", text(kept->state)}, {"board", text(kept->board)}});
}

Response showRun(Board &board, const std::string &id) {
    std::optional<RunRecord> run = findRun(*board.db, id);
    if (!run) return errorResponse(404, "there is no such run");
    json body = {{"id", run->id},
                 {"state", text(run->state)},
                 {"board", text(run->board)},
                 {"name", run->name},
                 {"date", utcTime(run->arrivedMs)}};
    if (run->state == RunState::counted) {
        body["score"] = run->score.value_or(0);
        body["level"] = run->level.value_or(0);
        body["place"] = placeOf(*board.db, *run);
    }
    if (run->state == RunState::refused && run->reason) body["reason"] = text(*run->reason);
    if (run->reason == Reason::copy) body["copyOf"] = run->note;
    if (!run->note.empty()) body["note"] = run->note;
    // A later recording of this counted session: being checked, or why the run stays as it was.
    if (run->extState)
        body["extension"] = {{"state", text(*run->extState)}};
    else if (run->extReason)
        body["extension"] = {{"state", text(RunState::refused)}, {"reason", text(*run->extReason)}};
    return jsonResponse(200, body);
}

Response showRecording(Board &board, const std::string &id) {
    std::optional<std::string> recording = findRecording(*board.db, id);
    if (!recording) return errorResponse(404, "there is no such run");
    if (recording->empty())
        return errorResponse(404, "this run was refused on arrival: its recording was not kept");
    return {200, "text/plain; charset=utf-8", *recording, {}};
}

// Offsets are read past row by row, so only the top of a board is reached by one; deeper
// pages go on from a run (`after`), which costs the same at any depth.
constexpr int maxBoardOffset = 1000;

// The board's page as JSON, read from the database: from `offset`, or after the run `after`
// when that is not empty; nothing when `after` is no counted run of this board.
std::optional<std::string> boardPage(Board &board, const BoardName &name, int limit, int offset,
                                     const std::string &after) {
    std::vector<BoardEntry> entries;
    if (after.empty()) {
        entries = readBoard(*board.db, name, limit, offset);
    } else {
        std::optional<RunRecord> run = findRun(*board.db, after);
        if (!run || run->state != RunState::counted || run->board != name) return std::nullopt;
        entries = readBoardAfter(*board.db, *run, limit);
    }
    std::vector<std::int64_t> places = placesOnPage(*board.db, name, entries);
    json runs = json::array();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const BoardEntry &entry = entries[i];
        runs.push_back({{"place", places[i]},
                        {"name", entry.name},
                        {"score", entry.score},
                        {"level", entry.level},
                        {"date", utcTime(entry.arrivedMs)},
                        {"id", entry.id}});
    }
    return json{{"runs", runs}}.dump();
}

// A board page asked for, as the query gives it, or why it cannot be given.
struct PageAsk {
    BoardName name;
    int limit = 0;
    int offset = 0;
    std::string after;
    std::optional<Response> refusal; // the answer when the query is not one
    std::string key() const {
        return text(name) + " " + std::to_string(limit) + " " + std::to_string(offset) + " " +
               after;
    }
};

PageAsk refusedAsk(Response refusal) {
    PageAsk ask;
    ask.refusal = std::move(refusal);
    return ask;
}

PageAsk readPageAsk(const std::string &path, const std::string &target) {
    std::optional<BoardName> name = readBoardName(path);
    if (!name) return refusedAsk(errorResponse(404, "there is no such board"));
    std::optional<Query> query = readQuery(target);
    if (!query) return refusedAsk(errorResponse(400, "the address has a malformed escape"));
    std::optional<int> limit = readCount(*query, "limit", defaultBoardLimit, maxBoardLimit);
    std::optional<int> offset = readCount(*query, "offset", 0, 1000000000);
    if (!limit || !offset)
        return refusedAsk(errorResponse(400, "limit is 0 to " + std::to_string(maxBoardLimit) +
                                                 " and offset a whole number from 0"));
    if (*offset > maxBoardOffset)
        return refusedAsk(errorResponse(400, "offset goes to " + std::to_string(maxBoardOffset) +
                                                 " at most; for deeper pages ask for after=ID, "
                                                 "the last run of the page before"));
    std::string after = query->count("after") ? query->at("after") : "";
    if (!after.empty() && (!isHex(after) || *offset > 0))
        return refusedAsk(errorResponse(400, "after is a run's id, and goes without offset"));
    return {*name, *limit, *offset, after, std::nullopt};
}

// A page's age is taken on the steady clock: a wall clock set back would keep it for as long.
std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A board page's answer, whether it is read from the database or kept.
Response pageAnswer(std::string page) {
    return {200, "application/json", std::move(page), {}};
}

// The page's whole answer to an HTTP/1.1 GET kept alive, as handle() sends it: what is kept.
std::shared_ptr<const std::string> keptAnswer(const Board &board, const std::string &page) {
    Response response = pageAnswer(page);
    addSafetyHeaders(board, response);
    return std::make_shared<const std::string>(answerBytes(response, 11, true, false));
}

// The page in a kept answer: its body, past the blank line that ends the header.
std::string keptBody(const std::string &answer) {
    return answer.substr(answer.find("\r\n\r\n") + 4);
}

// The answer kept under `key` when it was made at `mark` and is young enough, or none; it
// becomes the page read last.
std::shared_ptr<const std::string> keptPage(PageCache &cache, const std::string &key,
                                            std::int64_t mark, std::int64_t now) {
    std::lock_guard guard(cache.lock);
    if (cache.mark != mark) return nullptr;
    auto found = cache.pages.find(key);
    if (found == cache.pages.end()) return nullptr;
    if (now - found->second.madeMs >= maxPageAgeMs) {
        cache.uses.erase(found->second.inUses);
        cache.pages.erase(found);
        return nullptr;
    }
    cache.uses.splice(cache.uses.begin(), cache.uses, found->second.inUses);
    return found->second.answer;
}

// Keeps a page read from the database at `mark` (taken before the read, so that a page is
// never kept under a mark later than what it shows), letting the page read longest ago go
// when there are too many.
void keepPage(PageCache &cache, const std::string &key, std::int64_t mark,
              std::shared_ptr<const std::string> answer, std::int64_t madeMs) {
    std::lock_guard guard(cache.lock);
    if (cache.mark != mark) {
        cache.pages.clear();
        cache.uses.clear();
        cache.mark = mark;
    }
    if (auto found = cache.pages.find(key); found != cache.pages.end()) {
        cache.uses.erase(found->second.inUses);
        cache.pages.erase(found);
    }
    cache.uses.push_front(key);
    cache.pages.emplace(key, KeptPage{std::move(answer), madeMs, cache.uses.begin()});
    while (cache.pages.size() > maxCachedPages) {
        cache.pages.erase(cache.uses.back());
        cache.uses.pop_back();
    }
}

// Reads far outnumber the runs counted, and a page does not change until one is: pages are
// kept while the database's mark stays.
Response showBoard(Board &board, const std::string &path, const Request &request) {
    PageAsk ask = readPageAsk(path, request.target);
    if (ask.refusal) return *ask.refusal;
    std::optional<std::int64_t> mark = board.db->changeMark();
    std::int64_t now = steadyMs();
    if (mark)
        if (std::shared_ptr<const std::string> kept = keptPage(board.pages, ask.key(), *mark, now))
            return pageAnswer(keptBody(*kept));
    std::optional<std::string> page = boardPage(board, ask.name, ask.limit, ask.offset, ask.after);
    if (!page) return errorResponse(400, "after names no counted run of this board");
    if (mark) keepPage(board.pages, ask.key(), *mark, keptAnswer(board, *page), now);
    return pageAnswer(std::move(*page));
}

// A board page from memory alone: the kept page, or a refusal of the query, each past the
// read limit; none when the page must be read from the database.
std::shared_ptr<const std::string> boardFromMemory(Board &board, const Request &request,
                                                   const std::string &rest) {
    PageAsk ask = readPageAsk(rest, request.target);
    std::shared_ptr<const std::string> kept;
    if (!ask.refusal) {
        std::optional<std::int64_t> mark = board.db->knownChangeMark();
        if (!mark) return nullptr;
        kept = keptPage(board.pages, ask.key(), *mark, steadyMs());
        if (!kept) return nullptr;
    }
    Response response;
    if (int wait = rateLimited(board, board.readLimits, request))
        response = errorResponse(429, "too many reads; try again shortly", wait);
    else if (ask.refusal)
        response = std::move(*ask.refusal);
    else if (request.version == 11 && request.keepAlive && request.method == "GET")
        return kept;
    else
        response = pageAnswer(keptBody(*kept));
    addSafetyHeaders(board, response);
    return madeFor(response, request);
}

// HTTP requires a 405 answer to list the methods allowed in an Allow header.
Response wrongMethod(const std::string &allowed) {
    Response response = errorResponse(405, "this address takes " + allowed);
    response.headers.emplace_back("Allow", allowed);
    return response;
}

// A run's answer, or its recording's (ID.rec).
Response showRunOrRecording(Board &board, const std::string &rest) {
    std::string id = rest;
    const std::string_view end = recordingEnd;
    bool recording =
        id.size() > end.size() && id.compare(id.size() - end.size(), end.size(), end) == 0;
    if (recording) id.resize(id.size() - end.size());
    if (!isHex(id)) return errorResponse(404, "there is no such run");
    return recording ? showRecording(board, id) : showRun(board, id);
}

// One route of the API: its path (every path under it when it ends in '/'), the methods it
// takes (as Allow names them), whether its answer needs the database, the limit it takes
// from for each address with the words of that limit's refusal, and its answer, given the
// path past the route's own.
struct Route {
    const char *path;
    const char *methods;
    bool needsDatabase;
    RateLimiter Board::*limit;
    const char *limited;
    Response (*answer)(Board &, const Request &, const std::string &rest);
    // Its answer's bytes from memory alone, or none when it needs the database (no function:
    // it always does).
    std::shared_ptr<const std::string> (*fromMemory)(Board &, const Request &,
                                                     const std::string &rest);
};

constexpr const char *tooManySeeds = "too many seeds asked for; try again shortly";
constexpr const char *tooManyReads = "too many reads; try again shortly";

const Route routes[] = {
    {"/api/seeds", "POST", false, &Board::seedLimits, tooManySeeds,
     [](Board &b, const Request &, const std::string &) { return giveSeed(b, BoardKind::ranked); },
     nullptr},
    {"/api/daily", "POST", false, &Board::seedLimits, tooManySeeds,
     [](Board &b, const Request &, const std::string &) { return giveSeed(b, BoardKind::daily); },
     nullptr},
    {"/api/runs", "POST", true, &Board::runLimits, "too many runs sent; try again shortly",
     [](Board &b, const Request &r, const std::string &) { return takeRun(b, r); }, nullptr},
    {"/api/runs/", "GET, HEAD", true, &Board::readLimits, tooManyReads,
     [](Board &b, const Request &, const std::string &rest) { return showRunOrRecording(b, rest); },
     nullptr},
    {"/api/boards/", "GET, HEAD", true, &Board::readLimits, tooManyReads,
     [](Board &b, const Request &r, const std::string &rest) { return showBoard(b, rest, r); },
     boardFromMemory},
};

const Route *findRoute(const std::string &path) {
    for (const Route &route : routes) {
        std::string_view own = route.path;
        if (own.back() == '/' ? path.rfind(own, 0) == 0 : path == own) return &route;
    }
    return nullptr;
}

bool takes(const Route &route, const std::string &method) {
    std::string_view methods = route.methods;
    for (std::size_t at = 0; at < methods.size();) {
        std::size_t end = std::min(methods.find(", ", at), methods.size());
        if (methods.substr(at, end - at) == method) return true;
        at = end + 2;
    }
    return false;
}

Response routeApi(Board &board, const Request &request, const std::string &path) {
    const Route *route = findRoute(path);
    if (!route) return errorResponse(404, "there is no such address");
    if (!takes(*route, request.method)) return wrongMethod(route->methods);
    if (int wait = rateLimited(board, board.*(route->limit), request))
        return errorResponse(429, route->limited, wait);
    return route->answer(board, request, path.substr(std::strlen(route->path)));
}

} // namespace

Response errorResponse(int status, const std::string &why, int retryAfter) {
    Response response = jsonResponse(status, {{"error", why}});
    // With 0 the header is left out.
    if (retryAfter > 0) response.headers.emplace_back("Retry-After", std::to_string(retryAfter));
    return response;
}

std::string clientAddress(const std::string &peer, const std::string &realIp,
                          const std::string &trustedProxy) {
    // A client can send any X-Real-IP it likes, and the address decides its rate limit, so the
    // header counts only when the peer is the named proxy. The addresses are compared as text, so
    // the proxy must be written the way the peer's address is printed.
    if (!trustedProxy.empty() && peer == trustedProxy && !realIp.empty()) return realIp;
    return peer;
}

// Decodes once, from left to right: "a%20b+c" gives "a b c" in a query, and keeps its plus sign
// elsewhere. "%2520" gives "%20" and is not decoded again.
std::optional<std::string> percentDecoded(const std::string &text, bool query) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+' && query) {
            out += ' ';
        } else if (c == '%') {
            // Both digits must lie within the text, so "%4" is malformed. The casts are needed
            // because isxdigit is undefined for negative values, which bytes above 127 can be as
            // char.
            if (i + 2 >= text.size() || !std::isxdigit((unsigned char)text[i + 1]) ||
                !std::isxdigit((unsigned char)text[i + 2]))
                return std::nullopt;
            // Two hex digits are certain here, so stoi cannot throw and the value is 0 to 255.
            int value = std::stoi(text.substr(i + 1, 2), nullptr, 16);
            out += char(value);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::shared_ptr<const std::string> answerWithoutDatabase(Board &board, const Request &request) {
    std::string path = request.target.substr(0, request.target.find('?'));
    const Route *route = findRoute(path);
    // The site's files, seeds and refusals need no database.
    if (!route || !route->needsDatabase || !takes(*route, request.method))
        return madeFor(handle(board, request), request);
    // A route may answer from memory still, as a board page kept since the last change: most
    // reads are those.
    if (!route->fromMemory) return nullptr;
    return route->fromMemory(board, request, path.substr(std::strlen(route->path)));
}

std::string answerBytes(const Response &response, unsigned version, bool keepAlive, bool head) {
    std::string bytes = "HTTP/";
    bytes += char('0' + version / 10);
    bytes += '.';
    bytes += char('0' + version % 10);
    bytes += ' ';
    bytes += std::to_string(response.status);
    bytes += ' ';
    bytes += boost::beast::http::obsolete_reason(boost::beast::http::status(response.status));
    bytes += "\r\nServer: skyscree-server\r\nContent-Type: ";
    bytes += response.contentType;
    for (const auto &[name, value] : response.headers) {
        bytes += "\r\n";
        bytes += name;
        bytes += ": ";
        bytes += value;
    }
    bytes += "\r\nContent-Length: ";
    bytes += std::to_string(response.body.size());
    // HTTP/1.1 keeps a connection open unless it is told to close; 1.0 closes it unless told.
    if (version < 11 && keepAlive) bytes += "\r\nConnection: keep-alive";
    if (version >= 11 && !keepAlive) bytes += "\r\nConnection: close";
    bytes += "\r\n\r\n";
    if (!head) bytes += response.body;
    return bytes;
}

std::string limitKey(const Board &board, const std::string &client) {
    return sha256Hex(board.addressSalt + addressGroup(client));
}

Response handle(Board &board, const Request &request) {
    std::string path = request.target.substr(0, request.target.find('?'));
    bool reading = request.method == "GET" || request.method == "HEAD";
    Response response;
    try {
        // Another site's page may send its visitor's browser here; it may not act for them.
        if (request.foreignOrigin && !reading)
            response = errorResponse(403, "requests from another site's pages are refused");
        else if (path == "/api" || path.rfind("/api/", 0) == 0)
            response = routeApi(board, request, path);
        else if (reading)
            response = siteFile(board, request.target);
        else
            response = wrongMethod("GET, HEAD");
    } catch (const StoreUnavailable &) {
        response = errorResponse(503, "the board's database is unavailable; try again shortly",
                                 retryAfterSeconds);
    } catch (const std::exception &error) {
        // Nothing may escape to the threads serving every connection: it would end the server.
        std::fprintf(stderr, "skyscree-server: answering a request: %s\n", error.what());
        response = errorResponse(500, "the server could not answer this request");
    }
    addSafetyHeaders(board, response);
    return response;
}

} // namespace server
