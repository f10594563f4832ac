#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

// How many connections one client address may hold open at once. The board
// serves each connection on a thread of a fixed pool, so without a cap one
// address opening connections and writing slowly would hold every thread.
class ConnectionCap {
public:
    // `perAddress` 0: no cap.
    explicit ConnectionCap(int perAddress) : perAddress(perAddress) {}

    // True when `address` may open one more (and counts it, until release).
    bool take(const std::string& address);
    void release(const std::string& address);

private:
    const int perAddress;
    std::mutex mutex;
    std::unordered_map<std::string, int> open;
};
