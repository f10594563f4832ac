/*
 * Serves the text made by the exposition callback over HTTP from a background thread. start binds
 * on the caller's thread, so a failure to bind is thrown to the caller, and only then starts the
 * thread that accepts connections; the destructor ends it.
 */
#include "board/metrics_server.h"

#include <arpa/inet.h>

#include <stdexcept>

MetricsServer::MetricsServer(std::string host, int port, std::function<std::string()> exposition)
    : host(std::move(host)), port(port) {
    // Two workers answer scrapes, so exposition can run on both at once.
    http.new_task_queue = [] { return new httplib::ThreadPool(2); };
    // A scrape sends nothing but its request line and headers.
    http.set_payload_max_length(4096);
    http.set_read_timeout(5, 0);
    http.set_write_timeout(5, 0);
    http.Get("/metrics", [exposition](const httplib::Request&, httplib::Response& response) {
        response.set_content(exposition(), "text/plain; version=0.0.4; charset=utf-8");
    });
}

// The thread uses http, so it has to end before the members go. It is not joinable if start never
// got as far as creating it.
MetricsServer::~MetricsServer() {
    http.stop();
    if (thread.joinable()) thread.join();
}

int MetricsServer::start() {
    if (port == 0) {
        port = http.bind_to_any_port(host);
        if (port <= 0) throw std::runtime_error("cannot listen for metrics on " + host);
    } else if (!http.bind_to_port(host, port)) {
        throw std::runtime_error("cannot listen for metrics on " + host + ":" +
                                 std::to_string(port));
    }
    thread = std::thread([this] { http.listen_after_bind(); });
    return port;
}

bool MetricsServer::loopback(const std::string& host) {
    if (host == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}
