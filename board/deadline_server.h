#pragma once

#include <httplib.h>

#include <chrono>

// cpp-httplib's server, with one thing changed: a client has a fixed time to
// send each request whole, headers and body (cpp-httplib's own timeout only
// bounds each single read, so a client sending a byte now and then could
// hold a thread for ever). Everything else, parsing included, is the
// library's own: this reads and writes the socket, and hands each request
// to the library's process_request.
class DeadlineServer : public httplib::Server {
public:
    explicit DeadlineServer(std::chrono::milliseconds requestDeadline)
        : requestDeadline(requestDeadline) {}

    // cpp-httplib listens with a backlog of 5 connections: past that, a burst
    // of clients connecting at once has some of them refused by the kernel.
    // After binding, this lets the kernel hold as many as it allows.
    void widenBacklog();

private:
    bool process_and_close_socket(socket_t socket) override;

    const std::chrono::milliseconds requestDeadline;
};
