// The HTTP side: accepts connections, reads each request within the limits, answers it.
#pragma once
#include "routes.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace server {

// Where and how to listen.
struct Listening {
    std::string address = "127.0.0.1";
    int port = 8000;          // 0: any free one, which serve names on standard output
    int threads = 2;          // threads answering requests (the server sets the cores it may use)
    std::string trustedProxy; // the proxy whose X-Real-IP is believed, or ""
    int maxConnections = defaultMaxConnections;               // open at once; more are answered 503
    int connectionsPerAddress = defaultConnectionsPerAddress; // from one address, but the proxy's
    std::chrono::seconds requestTimeout = server::requestTimeout; // to read one whole request
    // The origins of the board's page ("https://board.example.org"): a POST from any other
    // page is refused. None: the loopback ones of the port it listens on.
    std::vector<std::string> origins;
};

// An origin as --origin gives it, the way a browser writes it in Origin (scheme and host in
// lower case, no default port, no path); nothing when it is not http(s)://HOST[:PORT].
std::optional<std::string> readOrigin(const std::string &text);

// Serves `board` until SIGINT or SIGTERM, once listening saying so on standard output
// ("skyscree-server: listening on ADDRESS port N"); false (with a line on standard error)
// when it cannot listen.
bool serve(Board &board, const Listening &listening);

} // namespace server
