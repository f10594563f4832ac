#include "tests/board/raw_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <utility>

RawConnection::RawConnection(int port, const std::string& source) {
    handle = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    if (handle < 0 || inet_pton(AF_INET, source.c_str(), &from.sin_addr) != 1 ||
        bind(handle, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
        throw std::runtime_error("cannot bind a connection to " + source);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("cannot connect to 127.0.0.1:" + std::to_string(port));
    }
}

RawConnection::~RawConnection() {
    if (handle >= 0) close(handle);
}

bool RawConnection::send(const std::string& bytes) {
    return ::send(handle, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
}

bool RawConnection::closedByPeer() {
    pollfd wait{handle, POLLIN, 0};
    if (poll(&wait, 1, 0) <= 0) return false;
    char byte;
    return recv(handle, &byte, 1, MSG_PEEK) <= 0;
}

bool RawConnection::receiveSome(std::chrono::steady_clock::time_point until, std::string& into) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    pollfd wait{handle, POLLIN, 0};
    if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t got = recv(handle, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    into.append(buffer, static_cast<size_t>(got));
    return true;
}

std::string RawConnection::receiveAll(std::chrono::milliseconds limit) {
    std::string received;
    const auto until = std::chrono::steady_clock::now() + limit;
    while (receiveSome(until, received)) {
    }
    return received;
}

std::string RawConnection::receiveAnswer(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const size_t headersEnd = pending.find("\r\n\r\n");
        if (headersEnd != std::string::npos) {
            size_t length = 0;
            const size_t field = pending.find("Content-Length: ");
            if (field != std::string::npos && field < headersEnd) {
                length = std::stoul(pending.substr(field + 16));
            }
            if (pending.size() >= headersEnd + 4 + length) {
                std::string answer = pending.substr(0, headersEnd + 4 + length);
                pending.erase(0, answer.size());
                return answer;
            }
        }
        if (!receiveSome(until, pending)) break;
    }
    return std::exchange(pending, "");
}
