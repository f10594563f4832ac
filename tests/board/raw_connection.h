#pragma once

#include <chrono>
#include <string>

// A TCP connection to a loopback port, written and read byte for byte, for
// tests of how the board treats clients no HTTP library would be.
class RawConnection {
public:
    // From `source`, a loopback address (127.0.0.x: Linux answers on all of
    // 127.0.0.0/8), so that one test can be several clients.
    explicit RawConnection(int port, const std::string& source = "127.0.0.1");
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool send(const std::string& bytes);
    // True once the board has closed its side.
    bool closedByPeer();
    // Everything until the board closes, or `limit` passes.
    std::string receiveAll(std::chrono::milliseconds limit);
    // One answer, its headers and the Content-Length bytes after them, for a
    // connection kept alive; what came, whole or not, once `limit` passes.
    std::string receiveAnswer(std::chrono::milliseconds limit);

private:
    // Appends what one read gets before `until`; false once nothing more
    // comes in time or the board has closed.
    bool receiveSome(std::chrono::steady_clock::time_point until, std::string& into);

    int handle = -1;
    std::string pending;  // read past the last answer
};
