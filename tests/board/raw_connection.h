#pragma once

#include <chrono>
#include <string>

// A TCP connection to a loopback port, written and read byte for byte, for
// tests of how the board treats clients no HTTP library would be.
class RawConnection {
public:
    explicit RawConnection(int port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool send(const std::string& bytes);
    // True once the board has closed its side.
    bool closedByPeer();
    // Everything until the board closes, or `limit` passes.
    std::string receiveAll(std::chrono::milliseconds limit);

private:
    int handle = -1;
};
