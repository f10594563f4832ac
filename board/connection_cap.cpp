/*
 * Counts open connections per address under one mutex; each take() that returned true needs one
 * release(), which drops the entry at zero.
 */
#include "board/connection_cap.h"

bool ConnectionCap::take(const std::string& address) {
    std::lock_guard lock(mutex);
    int& count = open[address];
    if (perAddress > 0 && count >= perAddress) {
        if (count == 0) open.erase(address);
        return false;
    }
    ++count;
    return true;
}

void ConnectionCap::release(const std::string& address) {
    std::lock_guard lock(mutex);
    const auto found = open.find(address);
    if (found != open.end() && --found->second <= 0) open.erase(found);
}
