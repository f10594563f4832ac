#pragma once

#include <httplib.h>

#include <functional>
#include <string>
#include <thread>

// GET /metrics on an address of its own, served on a thread of its own, so
// that a scrape never waits behind the board's clients nor is open to them.
class MetricsServer {
public:
    // `exposition` makes the answer, at each request.
    MetricsServer(std::string host, int port, std::function<std::string()> exposition);
    ~MetricsServer();
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;

    // Binds and starts serving; the port it got (port 0: any free one).
    int start();

    // Whether `host` is a loopback address: the only ones taken without
    // --metrics-public.
    static bool loopback(const std::string& host);

private:
    std::string host;
    int port;
    httplib::Server http;
    std::thread thread;
};
