#pragma once

#include <httplib.h>

#include <chrono>
#include <optional>
#include <string>

#include "board/client_address.h"
#include "board/connection_cap.h"

// How long a client may take over its request, and how many connections
// one address may hold.
struct ConnectionLimits {
    // The request line and headers; then the whole request, body included.
    std::chrono::milliseconds headerDeadline;
    std::chrono::milliseconds requestDeadline;
    int perAddress = 0;  // 0: no cap
    // Not capped, and believed when it names the client (ClientAddress).
    std::optional<std::string> trustedProxy;
};

// cpp-httplib's server, with a few things changed: a client has a fixed time
// to send its request line and headers, and a longer one for each request
// whole (cpp-httplib's own timeout only bounds each single read, so a client
// sending a byte now and then could hold a thread for ever); one address
// holds at most so many connections; answers go out without waiting on
// Nagle's algorithm. Everything else, parsing included, is the library's
// own: this reads and writes the socket, and hands each request to the
// library's process_request.
class DeadlineServer : public httplib::Server {
public:
    explicit DeadlineServer(const ConnectionLimits& limits);

    // Whose request it is, for the limits kept per client.
    std::string clientOf(const httplib::Request& request) const { return clients.of(request); }

    // cpp-httplib listens with a backlog of 5 connections: past that, a burst
    // of clients connecting at once has some of them refused by the kernel.
    // After binding, this lets the kernel hold as many as it allows.
    void widenBacklog();

private:
    bool process_and_close_socket(socket_t socket) override;
    void refuseConnection(socket_t socket);

    const ConnectionLimits limits;
    const ClientAddress clients;
    ConnectionCap cap;
};
