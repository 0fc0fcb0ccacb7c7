#include "http.h"

#include <boost/asio.hpp>
#include <boost/beast.hpp>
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

// The connections being served now, in all and by address group; a connection over either
// limit is answered 503 and counted in neither.
struct Connections {
    std::mutex lock;
    int open = 0;
    std::unordered_map<std::string, int> byGroup;
};
Connections connections;

// A connection's place among those served: taken when it is accepted, given back when it ends.
struct Place {
    bool admitted = false; // counted in `connections`
    std::string group;     // the address group it is counted in, or "" for none
    std::string refusal;   // why it is answered 503, when not admitted
};

Place takePlace(const std::string &group, const Listening &listening) {
    std::lock_guard<std::mutex> hold(connections.lock);
    Place place;
    if (connections.open >= listening.maxConnections) {
        place.refusal = "the server is busy: " + std::to_string(listening.maxConnections) +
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
        ++mine;
    }
    ++connections.open;
    place.admitted = true;
    place.group = group;
    return place;
}

void givePlace(const Place &place) {
    if (!place.admitted) return;
    std::lock_guard<std::mutex> hold(connections.lock);
    --connections.open;
    if (place.group.empty()) return;
    auto counted = connections.byGroup.find(place.group);
    if (--counted->second == 0) connections.byGroup.erase(counted);
}

// Whether an Origin header names the board as the request reached it: http:// or https://
// and the Host header's host[:port], in any case.
bool ownOrigin(std::string_view origin, std::string_view host) {
    for (std::string_view scheme : {"http://", "https://"}) {
        if (origin.size() > scheme.size() &&
            beast::iequals(origin.substr(0, scheme.size()), scheme))
            return !host.empty() && beast::iequals(origin.substr(scheme.size()), host);
    }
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
    Session(tcp::socket socket, Board &board, const Listening &listening, Place place)
        : stream_(std::move(socket)), board_(board), listening_(listening),
          place_(std::move(place)) {
        beast::error_code ignored;
        peer_ = stream_.socket().remote_endpoint(ignored).address().to_string();
    }
    ~Session() { givePlace(place_); }

    // Reads the first request; a connection over a limit is answered 503 from its header and
    // closed (the header read first, so that the client sees the answer; the body never).
    void start() { read(); }

  private:
    void read() {
        parser_.emplace();
        parser_->body_limit(maxBodyBytes);
        parser_->header_limit(maxHeaderBytes);
        // The whole request must arrive within the time: a client that trickles is cut off.
        stream_.expires_after(listening_.requestTimeout);
        http::async_read_header(stream_, buffer_, *parser_,
                                beast::bind_front_handler(&Session::onHeader, shared_from_this()));
    }

    // Over a limit, the header alone is answered. A client that asks first (curl does, for a
    // recording over 1 KiB) is told to go on.
    void onHeader(beast::error_code error, std::size_t) {
        if (error) return onRead(error, 0);
        if (!place_.admitted)
            return send(errorResponse(503, place_.refusal, retryAfterSeconds), false,
                        parser_->get().version(), false);
        if (!beast::iequals(parser_->get()[http::field::expect], "100-continue")) return readBody();
        auto goOn = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
        http::async_write(stream_, *goOn,
                          [self = shared_from_this(), goOn](beast::error_code error, std::size_t) {
                              if (error) return self->close();
                              self->readBody();
                          });
    }

    void readBody() {
        http::async_read(stream_, buffer_, *parser_,
                         beast::bind_front_handler(&Session::onRead, shared_from_this()));
    }

    void onRead(beast::error_code error, std::size_t) {
        if (error == http::error::end_of_stream || error == beast::error::timeout ||
            error == asio::error::connection_reset || error == asio::error::eof)
            return close();
        if (error == http::error::body_limit)
            return send(errorResponse(413, "the body is over " + sizeText(maxBodyBytes)), false, 11,
                        false);
        if (error == http::error::header_limit)
            return send(errorResponse(431, "the header is over " + sizeText(maxHeaderBytes)), false,
                        11, false);
        if (error) return send(errorResponse(400, "the request cannot be read"), false, 11, false);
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
            if (!ownOrigin(origin->value(), message[http::field::host]))
                request.foreignOrigin = true;
        bool keepAlive = message.keep_alive();
        unsigned version = message.version();
        if (std::optional<Response> answer = answerWithoutDatabase(board_, request))
            return send(std::move(*answer), keepAlive, version, request.method == "HEAD");
        asio::post(*databaseCalls,
                   [self = shared_from_this(), request = std::move(request), keepAlive, version] {
                       Response response = handle(self->board_, request);
                       // Back on the connection's strand, not the io_context: one handler at a
                       // time.
                       asio::post(self->stream_.get_executor(),
                                  [self, response = std::move(response), keepAlive, version,
                                   head = request.method == "HEAD"]() mutable {
                                      self->send(std::move(response), keepAlive, version, head);
                                  });
                   });
    }

    void send(Response response, bool keepAlive, unsigned version, bool head) {
        auto answer = std::make_shared<http::response<http::string_body>>(
            http::status(response.status), version);
        answer->set(http::field::server, "skyscree-server");
        answer->set(http::field::content_type, response.contentType);
        for (const auto &[name, value] : response.headers) answer->set(name, value);
        answer->body() = std::move(response.body);
        answer->prepare_payload();
        if (head) answer->body().clear();
        answer->keep_alive(keepAlive);
        stream_.expires_after(listening_.requestTimeout);
        http::async_write(
            stream_, *answer,
            [self = shared_from_this(), answer](beast::error_code error, std::size_t) {
                if (error || !answer->keep_alive()) return self->close();
                self->read();
            });
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.close();
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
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

// The peer's address group, or "" when it is not limited: the trusted proxy speaks for many.
std::string limitedGroup(const tcp::socket &socket, const Listening &listening) {
    beast::error_code error;
    auto peer = socket.remote_endpoint(error).address();
    if (error) return "";
    if (!listening.trustedProxy.empty() && peer.to_string() == listening.trustedProxy) return "";
    return addressGroup(peer.to_string());
}

void accept(Accepting &at) {
    at.acceptor.async_accept(asio::make_strand(at.io), [&at](beast::error_code error,
                                                             tcp::socket socket) {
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
            Place place = takePlace(limitedGroup(socket, at.listening), at.listening);
            std::make_shared<Session>(std::move(socket), at.board, at.listening, std::move(place))
                ->start();
        }
        accept(at);
    });
}

} // namespace

bool serve(Board &board, const Listening &listening) {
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
    std::printf("skyscree-server: listening on %s port %d\n", listening.address.c_str(),
                int(acceptor.local_endpoint().port()));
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
