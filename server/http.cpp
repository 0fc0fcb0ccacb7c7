#include "http.h"

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <cctype>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
// Each connection's socket and timer run on a strand of their own, named by its type so that
// no handler goes through a type-erased executor.
using Strand = asio::strand<asio::io_context::executor_type>;
using Socket = tcp::socket::rebind_executor<Strand>::other;
using Timer = asio::steady_timer::rebind_executor<Strand>::other;
using Clock = std::chrono::steady_clock;

// The connections being served now: in all, by address group, and by subscriber (an IPv6
// /56, an IPv4 address); a connection over a limit is answered 503 and counted in none.
struct Connections {
    std::mutex lock;
    int open = 0;
    std::unordered_map<std::string, int> byGroup;
    std::unordered_map<std::string, int> bySubscriber;
};
Connections connections;

// A connection's place among those served: taken when it is accepted, given back when it ends.
struct Place {
    bool admitted = false;  // counted in `connections`
    std::string group;      // the address group it is counted in, or "" for none
    std::string subscriber; // ... and the subscriber
    std::string refusal;    // why it is answered 503, when not admitted
};

// The last quarter of the places goes to the subscribers holding the fewest, so that a crowd
// of addresses, each at its own limit, cannot shut out a player who comes later: the fuller
// it is, the fewer a subscriber may hold already to take one (8 as it begins, a browser's
// page and its files; past its last eighth only those holding none).
Place takePlace(const std::string &group, const std::string &subscriber,
                const Listening &listening) {
    std::lock_guard<std::mutex> hold(connections.lock);
    Place place;
    int max = listening.maxConnections;
    if (connections.open >= max) {
        place.refusal = "the server is busy: " + std::to_string(max) +
                        " connections are open, as many as it takes; try again shortly";
        return place;
    }
    if (!group.empty()) {
        int &mine = connections.byGroup[group];
        if (mine >= listening.connectionsPerAddress) {
            place.refusal = "this address has " + std::to_string(mine) +
                            " connections open, as many as one address may; try again shortly";
            return place;
        }
        int &theirs = connections.bySubscriber[subscriber];
        int kept = max / 4, free = max - connections.open;
        if (free <= kept && theirs * kept >= free * keptPlacesHeld) {
            if (mine == 0) connections.byGroup.erase(group);
            place.refusal = "the server is busy: its last places go to addresses holding "
                            "fewer connections; try again shortly";
            return place;
        }
        ++mine;
        ++theirs;
    }
    ++connections.open;
    place.admitted = true;
    place.group = group;
    place.subscriber = subscriber;
    return place;
}

void givePlace(const Place &place) {
    if (!place.admitted) return;
    std::lock_guard<std::mutex> hold(connections.lock);
    --connections.open;
    if (place.group.empty()) return;
    for (auto [counts, key] : {std::pair{&connections.byGroup, &place.group},
                               std::pair{&connections.bySubscriber, &place.subscriber}}) {
        auto counted = counts->find(*key);
        if (--counted->second == 0) counts->erase(counted);
    }
}

// Whether an Origin header names one of the board's own origins: the page's address as the
// board is told it, never as the request's Host says (a rebinding name would name itself).
bool ownOrigin(std::string_view origin, const std::vector<std::string> &origins) {
    for (const std::string &own : origins)
        if (beast::iequals(origin, own)) return true;
    return false;
}

// A size in words, as a limit is told: "1 MiB", "8 KiB" or bytes.
std::string sizeText(std::size_t bytes) {
    if (bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes % (1 << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

// Requests that need no database (the site, seeds) are answered on the threads that serve the
// connections. The others are answered on a thread of their own from this pool: a write waits
// for a synced commit and a stalled database for its deadline, while the site, the seeds and
// every connection's reading go on; the writes waiting together share one commit.
asio::thread_pool *databaseCalls = nullptr;

// One connection: reads requests one after another, each within the limits, and answers them.
// Its socket runs on a strand of its own: its handlers (the reads, the writes, the timeout and
// the answers posted back from the database pool) run one at a time, on whichever thread.
class Session : public std::enable_shared_from_this<Session> {
  public:
    Session(Socket socket, Board &board, const Listening &listening, Place place)
        : socket_(std::move(socket)), timer_(socket_.get_executor()), board_(board),
          listening_(listening), place_(std::move(place)) {
        beast::error_code ignored;
        peer_ = socket_.remote_endpoint(ignored).address().to_string();
    }
    ~Session() { givePlace(place_); }

    // Reads the first request; a connection over a limit is answered 503 from its header and
    // closed (the header read first, so that the client sees the answer; the body never).
    void start() {
        // On its strand, as everything after: the accepting thread is not.
        asio::dispatch(socket_.get_executor(), [self = shared_from_this()] {
            self->read();
            self->watch();
        });
    }

  private:
    void read() {
        parser_.emplace();
        parser_->body_limit(maxBodyBytes);
        parser_->header_limit(maxHeaderBytes);
        headerBytes_ = 0;
        // The whole request must arrive within the time: a client that trickles is cut off.
        deadline_ = Clock::now() + listening_.requestTimeout;
        parseHeader();
    }

    // Closes the connection once its deadline has passed. Moving the deadline costs a request
    // nothing but the store: the timer wakes at the deadline it last saw and, when the deadline
    // has moved on meanwhile, sleeps again until the new one. It holds no claim on the
    // connection, which ends when its last read or write does.
    void watch() {
        timer_.expires_at(deadline_);
        timer_.async_wait([weak = weak_from_this()](beast::error_code error) {
            std::shared_ptr<Session> self = weak.lock();
            if (error || !self || !self->socket_.is_open()) return;
            if (Clock::now() < self->deadline_) return self->watch();
            self->close();
        });
    }

    // The header is parsed here as its bytes come, and counted: the parser's own limit bounds
    // only the part of each read it has not parsed yet, and keeps the fields it parsed before.
    void parseHeader() {
        beast::error_code error = http::error::need_more;
        if (buffer_.size() > 0) {
            std::size_t used = parser_->put(buffer_.data(), error);
            buffer_.consume(used);
            headerBytes_ += used;
        }
        if (parser_->is_header_done())
            return onHeader(headerBytes_ > maxHeaderBytes ? http::error::header_limit : error, 0);
        if (error != http::error::need_more) return onRead(error, 0);
        // Still no end in sight: the header is longer than what has come so far.
        if (headerBytes_ + buffer_.size() >= maxHeaderBytes)
            return onRead(http::error::header_limit, 0);
        socket_.async_read_some(
            buffer_.prepare(maxHeaderBytes),
            [self = shared_from_this()](beast::error_code error, std::size_t got) {
                self->buffer_.commit(got);
                if (error == asio::error::eof && self->parser_->got_some())
                    return self->onRead(http::error::partial_message, 0);
                if (error) return self->onRead(error, 0);
                self->parseHeader();
            });
    }

    // Over a limit, the header alone is answered. A client that asks first (curl does, for a
    // recording over 1 KiB) is told to go on.
    void onHeader(beast::error_code error, std::size_t) {
        if (error) return onRead(error, 0);
        if (!place_.admitted)
            return refuse(errorResponse(503, place_.refusal, retryAfterSeconds),
                          parser_->get().version());
        if (!beast::iequals(parser_->get()[http::field::expect], "100-continue")) return readBody();
        static constexpr std::string_view goOn = "HTTP/1.1 100 Continue\r\n\r\n";
        asio::async_write(socket_, asio::buffer(goOn),
                          [self = shared_from_this()](beast::error_code error, std::size_t) {
                              if (error) return self->close();
                              self->readBody();
                          });
    }

    void readBody() {
        // Most requests have none: they are answered at once, not through another read.
        if (parser_->is_done()) return onRead({}, 0);
        http::async_read(socket_, buffer_, *parser_,
                         beast::bind_front_handler(&Session::onRead, shared_from_this()));
    }

    void onRead(beast::error_code error, std::size_t) {
        // Closed meanwhile: its time ran out.
        if (!socket_.is_open()) return;
        if (error == http::error::end_of_stream || error == asio::error::connection_reset ||
            error == asio::error::eof)
            return close();
        if (error == http::error::body_limit)
            return refuse(errorResponse(413, "the body is over " + sizeText(maxBodyBytes)));
        if (error == http::error::header_limit)
            return refuse(errorResponse(431, "the header is over " + sizeText(maxHeaderBytes)));
        if (error) return refuse(errorResponse(400, "the request cannot be read"));
        auto &message = parser_->get();
        Request request;
        request.method = std::string(message.method_string());
        request.target = std::string(message.target());
        request.body = std::move(message.body());
        request.client =
            clientAddress(peer_, std::string(message["X-Real-IP"]), listening_.trustedProxy);
        // Most connections speak for one client throughout: its key is worked out once.
        if (request.client != client_) {
            client_ = request.client;
            limitKey_ = limitKey(board_, client_);
        }
        request.limitKey = limitKey_;
        request.token = std::string(message["X-Seed-Token"]);
        auto [origin, last] = message.equal_range(http::field::origin);
        for (; origin != last; ++origin)
            if (!ownOrigin(origin->value(), listening_.origins)) request.foreignOrigin = true;
        request.keepAlive = message.keep_alive();
        request.version = message.version();
        if (std::shared_ptr<const std::string> answer = answerWithoutDatabase(board_, request))
            return send(std::move(answer), request.keepAlive);
        // No deadline runs while the database answers: a stalled one has deadlines of its own,
        // and its refusal is still sent.
        deadline_ = Clock::time_point::max();
        asio::post(*databaseCalls, [self = shared_from_this(), request = std::move(request)] {
            auto answer = std::make_shared<const std::string>(
                answerBytes(handle(self->board_, request), request.version, request.keepAlive,
                            request.method == "HEAD"));
            // Back on the connection's strand, not the io_context: one handler at a time.
            asio::post(self->socket_.get_executor(),
                       [self, answer = std::move(answer), keepAlive = request.keepAlive] {
                           self->send(answer, keepAlive);
                       });
        });
    }

    // A request that cannot be read or served is answered, and its connection closed.
    void refuse(const Response &response, unsigned version = 11) {
        send(std::make_shared<const std::string>(answerBytes(response, version, false, false)),
             false);
    }

    // The answer is written as it is, one buffer; its bytes live until the write ends.
    void send(std::shared_ptr<const std::string> answer, bool keepAlive) {
        bool waited = deadline_ == Clock::time_point::max(); // the timer may sleep past the new one
        deadline_ = Clock::now() + listening_.requestTimeout;
        if (waited) watch();
        asio::async_write(
            socket_, asio::buffer(*answer),
            [self = shared_from_this(), answer, keepAlive](beast::error_code error, std::size_t) {
                if (error || !keepAlive) return self->close();
                self->read();
            });
    }

    void close() {
        beast::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_send, ignored);
        socket_.close(ignored);
        timer_.cancel();
    }

    Socket socket_;
    Timer timer_;
    Clock::time_point deadline_; // for the request being read, or the answer being written
    // What has come and is not parsed yet; bounded, so that no line that never ends (a chunk's
    // size line, its trailer) is kept whole.
    beast::flat_buffer buffer_{maxUnparsedBytes};
    std::size_t headerBytes_ = 0; // of the request being read
    std::optional<http::request_parser<http::string_body>> parser_;
    Board &board_;
    const Listening &listening_;
    Place place_;
    std::string peer_;     // the address the connection comes from
    std::string client_;   // the client its last request spoke for ...
    std::string limitKey_; // ... and that client's limitKey
};

// The listening side: accepts each connection on a strand of its own.
struct Accepting {
    asio::io_context &io;
    tcp::acceptor acceptor;
    asio::steady_timer pause; // out of file handles, accepting waits on it
    Board &board;
    const Listening &listening;
};

// The peer's address group and subscriber, or "" when it is not limited: the trusted proxy
// speaks for many.
std::pair<std::string, std::string> limitedGroup(const Socket &socket, const Listening &listening) {
    beast::error_code error;
    std::string peer = socket.remote_endpoint(error).address().to_string();
    if (error) return {};
    if (!listening.trustedProxy.empty() && peer == listening.trustedProxy) return {};
    return {addressGroup(peer), addressGroup(peer, subscriberBits)};
}

void accept(Accepting &at) {
    at.acceptor.async_accept(asio::make_strand(at.io), [&at](beast::error_code error,
                                                             Socket socket) {
        if (!at.acceptor.is_open()) return;
        if (error == asio::error::no_descriptors || error == asio::error::no_buffer_space ||
            error == asio::error::no_memory ||
            error == beast::errc::too_many_files_open_in_system) {
            // The connection waits in the backlog meanwhile; accepting at once would spin.
            at.pause.expires_after(acceptPause);
            at.pause.async_wait([&at](beast::error_code) { accept(at); });
            return;
        }
        if (!error) {
            auto [group, subscriber] = limitedGroup(socket, at.listening);
            Place place = takePlace(group, subscriber, at.listening);
            std::make_shared<Session>(std::move(socket), at.board, at.listening, std::move(place))
                ->start();
        }
        accept(at);
    });
}

} // namespace

std::optional<std::string> readOrigin(const std::string &text) {
    std::string origin;
    for (char c : text) origin += char(std::tolower((unsigned char)c));
    if (!origin.empty() && origin.back() == '/') origin.pop_back();
    for (auto [scheme, port] : {std::pair{"http://", ":80"}, std::pair{"https://", ":443"}}) {
        std::string_view prefix = scheme;
        if (origin.rfind(prefix, 0) != 0) continue;
        std::string host = origin.substr(prefix.size());
        if (host.empty() || host.find_first_of("/?#@\\ \t\r\n") != std::string::npos)
            return std::nullopt;
        std::string_view defaultPort = port;
        if (host.size() > defaultPort.size() &&
            host.compare(host.size() - defaultPort.size(), defaultPort.size(), defaultPort) == 0)
            origin.resize(origin.size() - defaultPort.size());
        return origin;
    }
    return std::nullopt;
}

bool serve(Board &board, const Listening &told) {
    Listening listening = told; // with its own origins once its port is known
    asio::io_context io;
    Accepting at{io, tcp::acceptor(io), asio::steady_timer(io), board, listening};
    tcp::acceptor &acceptor = at.acceptor;
    try {
        tcp::endpoint where(asio::ip::make_address(listening.address), listening.port);
        acceptor.open(where.protocol());
        acceptor.set_option(asio::socket_base::reuse_address(true));
        acceptor.bind(where);
        acceptor.listen(asio::socket_base::max_listen_connections);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "skyscree-server: cannot listen on %s port %d: %s\n",
                     listening.address.c_str(), listening.port, error.what());
        return false;
    }
    // The port it took, which is the only way to know it after --port 0; whoever started the
    // server may connect once this line is out.
    int port = acceptor.local_endpoint().port();
    if (listening.origins.empty())
        for (const char *host : {"127.0.0.1", "localhost", "[::1]"})
            listening.origins.push_back("http://" + std::string(host) + ":" + std::to_string(port));
    std::printf("skyscree-server: listening on %s port %d\n", listening.address.c_str(), port);
    std::fflush(stdout);
    asio::thread_pool callers(databaseThreads);
    databaseCalls = &callers;
    asio::signal_set stopping(io, SIGINT, SIGTERM);
    stopping.async_wait([&](beast::error_code, int) { io.stop(); });
    accept(at);
    std::vector<std::thread> threads;
    for (int i = 1; i < listening.threads; ++i) threads.emplace_back([&] { io.run(); });
    io.run();
    for (auto &thread : threads) thread.join();
    callers.join();
    databaseCalls = nullptr;
    return true;
}

} // namespace server
