#include "board/deadline_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// A browser's page and its polls of the board go over one connection; the
// count bounds how long one connection keeps its thread, with the idle time
// between requests (the keep-alive timeout).
constexpr size_t REQUESTS_PER_CONNECTION = 100;

// A connection's socket read through a small buffer (the library reads the
// request line and headers a byte at a time), every read bounded by the
// current request's deadline: the header deadline until the empty line that
// ends the headers has been read, the whole request's after.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(int socket, std::chrono::milliseconds writeTimeout)
        : handle(socket), writeTimeout(writeTimeout) {}

    void startRequest(std::chrono::milliseconds forHeaders, std::chrono::milliseconds whole) {
        const auto now = Clock::now();
        deadline = now + forHeaders;
        wholeDeadline = now + whole;
        headersRead = false;
        sawLine = false;
        lineLength = 0;
    }
    bool hasBuffered() const { return begin < end; }
    // True once a read ran past its deadline: what the client sends after
    // that is the rest of a request the board gave up on.
    bool late() const { return lateClient; }

    // Waits for the socket for at most `limit`; false when it did not get ready.
    bool waitFor(short events, std::chrono::milliseconds limit) const {
        const auto until = Clock::now() + limit;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            pollfd wait{handle, events, 0};
            const int ready = poll(&wait, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
            if (ready < 0 && errno == EINTR) continue;
            return ready > 0;
        }
    }

    bool is_readable() const override { return hasBuffered() || waitFor(POLLIN, untilDeadline()); }
    bool is_writable() const override { return waitFor(POLLOUT, writeTimeout); }

    ssize_t read(char* data, size_t size) override {
        if (!hasBuffered()) {
            if (!waitFor(POLLIN, untilDeadline())) {
                lateClient = true;
                return -1;
            }
            ssize_t got;
            do {
                got = recv(handle, buffer, sizeof buffer, 0);
            } while (got < 0 && errno == EINTR);
            if (got <= 0) return got;
            begin = 0;
            end = static_cast<size_t>(got);
        }
        const size_t taken = std::min(size, end - begin);
        std::memcpy(data, buffer + begin, taken);
        begin += taken;
        if (!headersRead) watchHeaders(data, taken);
        return static_cast<ssize_t>(taken);
    }

    ssize_t write(const char* data, size_t size) override {
        if (!is_writable()) return -1;
        ssize_t sent;
        do {
            sent = send(handle, data, size, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        return sent;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        address(getpeername, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        address(getsockname, ip, port);
    }
    socket_t socket() const override { return handle; }

private:
    void watchHeaders(const char* data, size_t size) {
        for (size_t i = 0; i < size && !headersRead; ++i) {
            if (data[i] == '\n') {
                headersRead = lineLength == 0 && sawLine;
                sawLine = sawLine || lineLength > 0;
                lineLength = 0;
            } else if (data[i] != '\r') {
                ++lineLength;
            }
        }
        if (headersRead) deadline = wholeDeadline;
    }

    std::chrono::milliseconds untilDeadline() const {
        return std::max(
            std::chrono::milliseconds(0),
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    }

    void address(int (*name)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
        sockaddr_storage storage{};
        socklen_t length = sizeof storage;
        ip.clear();
        port = 0;
        if (name(handle, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return;
        char text[INET6_ADDRSTRLEN] = "";
        if (storage.ss_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(&storage);
            inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
            port = ntohs(in->sin_port);
        } else if (storage.ss_family == AF_INET6) {
            const auto* in = reinterpret_cast<const sockaddr_in6*>(&storage);
            inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
            port = ntohs(in->sin6_port);
        }
        ip = text;
    }

    int handle;
    std::chrono::milliseconds writeTimeout;
    Clock::time_point deadline = Clock::now();
    Clock::time_point wholeDeadline = Clock::now();
    bool headersRead = false;
    bool lateClient = false;
    bool sawLine = false;  // the request line, so that the next empty line ends the headers
    size_t lineLength = 0;
    char buffer[4096];
    size_t begin = 0;
    size_t end = 0;
};

}  // namespace

DeadlineServer::DeadlineServer(const ConnectionLimits& limits)
    : limits(limits), clients(limits.trustedProxy), cap(limits.perAddress) {
    set_keep_alive_max_count(REQUESTS_PER_CONNECTION);
}

void DeadlineServer::widenBacklog() {
    const socket_t socket = svr_sock_;
    if (socket != INVALID_SOCKET) ::listen(socket, SOMAXCONN);
}

// Answered before its request is read, and without waiting for the client
// to take it: the thread goes back to the pool at once.
void DeadlineServer::refuseConnection(socket_t socket) {
    const std::string body = "{\"error\":\"too many connections from this address: " +
                             std::to_string(limits.perAddress) + " at once\"}\n";
    const std::string answer =
        "HTTP/1.1 429 Too Many Requests\r\nContent-Type: application/json; charset=utf-8\r\n"
        "Retry-After: 1\r\nConnection: close\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    send(socket, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    shutdown(socket, SHUT_RDWR);
    close(socket);
}

bool DeadlineServer::process_and_close_socket(socket_t socket) {
    // The library writes an answer's headers and its body apart: without
    // this, the body would wait for the client's delayed acknowledgement of
    // the headers (40 ms on Linux) on every request but a connection's first.
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    DeadlineStream stream(socket, std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::seconds(write_timeout_sec_) +
                                      std::chrono::microseconds(write_timeout_usec_)));
    std::string address;
    int port = 0;
    stream.get_remote_ip_and_port(address, port);
    const bool capped = !clients.isProxy(address);
    if (capped && !cap.take(address)) {
        refuseConnection(socket);
        return false;
    }
    bool ok = true;
    // The first request's time runs from the connection; each later one's
    // from its first byte, which may keep the client waiting no longer than
    // the keep-alive time.
    stream.startRequest(limits.headerDeadline, limits.requestDeadline);
    for (size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
        if (left != keep_alive_max_count_) {
            if (!stream.hasBuffered() &&
                !stream.waitFor(POLLIN, std::chrono::seconds(keep_alive_timeout_sec_))) {
                break;
            }
            stream.startRequest(limits.headerDeadline, limits.requestDeadline);
        }
        bool closed = false;
        ok = process_request(stream, left == 1, closed, nullptr);
        if (!ok || closed || stream.late()) break;
    }
    shutdown(socket, SHUT_RDWR);
    close(socket);
    if (capped) cap.release(address);
    return ok;
}
