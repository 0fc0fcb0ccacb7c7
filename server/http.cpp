/*
 * Accepts TCP connections and turns each into a session that owns itself and loops through read,
 * answer and write until the client, a limit or an error ends it. serve sets up the listener, the
 * pool for writes and the threads running the io_context; accept hands each new socket to a
 * Session, which passes parsed requests to handle. GET and HEAD are answered on the thread that
 * read them, while other methods go through the pool and return to the stream's executor to be
 * sent. Sessions hold references to the board and the settings, so both must outlive them.
 */
#include "http.h"

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

std::atomic<int> openConnections{0}; // connections being served now

// Reads are answered on the threads that serve the connections. A request that may write
// waits for a synced commit, so it is answered on a thread of its own from this pool: reads go
// on meanwhile, and the writes waiting together share one commit.
asio::thread_pool *writing = nullptr;

// One connection: reads requests one after another, each within the limits, and answers them.
class Session : public std::enable_shared_from_this<Session> {
  public:
    Session(tcp::socket socket, Board &board, const Listening &listening)
        : stream_(std::move(socket)), board_(board), listening_(listening) {
        ++openConnections;
    }
    ~Session() { --openConnections; }

    // Reads the first request; when too many connections are open, it is answered 503 and
    // the connection closed (read first, so that the client sees the answer).
    void start(bool overloaded) {
        overloaded_ = overloaded;
        read();
    }

  private:
    void read() {
        // A parser takes one message only, so each request gets a new one. The buffer stays, as it
        // may already hold the start of the next request.
        parser_.emplace();
        parser_->body_limit(maxBodyBytes);
        parser_->header_limit(maxHeaderBytes);
        // The whole request must arrive within the time: a client that trickles is cut off.
        stream_.expires_after(requestTimeout);
        http::async_read_header(stream_, buffer_, *parser_,
                                beast::bind_front_handler(&Session::onHeader, shared_from_this()));
    }

    // A client that asks first (curl does, for a recording over 1 KiB) is told to go on.
    void onHeader(beast::error_code error, std::size_t) {
        // Header errors go through onRead too, so that one place decides between closing and
        // answering.
        if (error) return onRead(error, 0);
        if (!beast::iequals(parser_->get()[http::field::expect], "100-continue")) return readBody();
        // async_write keeps only a reference to the message, so the handler holds the shared
        // pointer until the write is done.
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

    // Sorts the errors before touching the message. When the peer has gone or the time is up, the
    // connection just closes; a broken limit or an unreadable request is answered and then closed,
    // because the place where the next request would start is unknown. Those answers use version
    // 11 (HTTP/1.1), as the request's own version may not have been read.
    void onRead(beast::error_code error, std::size_t) {
        if (error == http::error::end_of_stream || error == beast::error::timeout ||
            error == asio::error::connection_reset || error == asio::error::eof)
            return close();
        if (error == http::error::body_limit)
            return send(errorResponse(413, "the body is over 1 MiB"), false, 11, false);
        if (error == http::error::header_limit)
            return send(errorResponse(431, "the header is over 8 KiB"), false, 11, false);
        if (error) return send(errorResponse(400, "the request cannot be read"), false, 11, false);
        auto &message = parser_->get();
        if (overloaded_)
            return send(
                errorResponse(503, "the server is busy; try again shortly", retryAfterSeconds),
                false, message.version(), false);
        Request request;
        request.method = std::string(message.method_string());
        request.target = std::string(message.target());
        request.body = std::move(message.body());
        // The peer may have left already; with an error code the call gives an unspecified address
        // instead of throwing out of the handler.
        beast::error_code ignored;
        std::string peer = stream_.socket().remote_endpoint(ignored).address().to_string();
        request.client =
            clientAddress(peer, std::string(message["X-Real-IP"]), listening_.trustedProxy);
        bool keepAlive = message.keep_alive();
        unsigned version = message.version();
        if (request.method == "GET" || request.method == "HEAD")
            return send(handle(board_, request), keepAlive, version, request.method == "HEAD");
        // The captured shared pointer keeps the session alive while no read or write is pending on
        // it. The second post brings the answer back to the stream's executor, so the pool's
        // threads never use the socket themselves.
        asio::post(*writing, [self = shared_from_this(), request = std::move(request), keepAlive,
                              version] {
            Response response = handle(self->board_, request);
            asio::post(self->stream_.get_executor(),
                       [self, response = std::move(response), keepAlive, version]() mutable {
                           self->send(std::move(response), keepAlive, version, false);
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
        // Sets Content-Length from the body, so it must come before the clearing: a HEAD answer
        // then tells the length a GET would have, with no bytes after the header.
        answer->prepare_payload();
        if (head) answer->body().clear();
        answer->keep_alive(keepAlive);
        // The write gets a full time of its own, however long the read took.
        stream_.expires_after(requestTimeout);
        http::async_write(
            stream_, *answer,
            [self = shared_from_this(), answer](beast::error_code error, std::size_t) {
                if (error || !answer->keep_alive()) return self->close();
                // The next read starts only when this write has ended, so requests sent back to
                // back are answered in order.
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
    // Optional so that read can build a new parser in place for each request.
    std::optional<http::request_parser<http::string_body>> parser_;
    Board &board_;
    const Listening &listening_;
    bool overloaded_ = false;
};

// Each finished accept starts the next one, and a failed one does not end the chain while the
// acceptor is open. The constructor has already counted the new session when start's argument is
// worked out: with a limit of 512, the 513th open connection is the first to be told the server is
// busy.
void accept(tcp::acceptor &acceptor, Board &board, const Listening &listening) {
    acceptor.async_accept([&](beast::error_code error, tcp::socket socket) {
        if (!error)
            std::make_shared<Session>(std::move(socket), board, listening)
                ->start(openConnections > listening.maxConnections);
        if (acceptor.is_open()) accept(acceptor, board, listening);
    });
}

} // namespace

bool serve(Board &board, const Listening &listening) {
    asio::io_context io;
    tcp::acceptor acceptor(io);
    try {
        tcp::endpoint where(asio::ip::make_address(listening.address), listening.port);
        acceptor.open(where.protocol());
        // Lets a restarted server bind while connections of the previous one still linger in the
        // system.
        acceptor.set_option(asio::socket_base::reuse_address(true));
        acceptor.bind(where);
        acceptor.listen(asio::socket_base::max_listen_connections);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "skyscree-server: cannot listen on %s port %d: %s\n",
                     listening.address.c_str(), listening.port, error.what());
        return false;
    }
    asio::thread_pool writers(writingThreads);
    writing = &writers;
    asio::signal_set stopping(io, SIGINT, SIGTERM);
    // Makes every io.run return soon, without waiting for open connections to finish their
    // exchanges.
    stopping.async_wait([&](beast::error_code, int) { io.stop(); });
    accept(acceptor, board, listening);
    std::vector<std::thread> threads;
    // Counts from 1 because the calling thread runs io as well: 2 threads means one started here
    // and this one.
    for (int i = 1; i < listening.threads; ++i) threads.emplace_back([&] { io.run(); });
    io.run();
    for (auto &thread : threads) thread.join();
    // Comes after the io threads have ended, when nothing can post more work. It waits for the
    // writes already handed over, so they finish while the board still exists.
    writers.join();
    writing = nullptr;
    return true;
}

} // namespace server
