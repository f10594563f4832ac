/*
 * Gives the board's time as the system clock plus an offset fixed once, at construction.
 */
#include "board/board_clock.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

BoardClock::BoardClock() {
    const char* text = std::getenv(VARIABLE);
    if (!text || !*text) return;
    std::tm utc{};
    const char* end = strptime(text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    // strptime returns where it stopped, so anything after the Z is refused as well.
    if (!end || *end) {
        throw std::invalid_argument(std::string(VARIABLE) + " must be a UTC moment such as " +
                                    "2026-12-18T23:59:30Z, not \"" + text + "\"");
    }
    // If the system reads 1000000 ms and the named moment is 1500000, the offset is 500000; 20 ms
    // later nowMs gives 1500020.
    offsetMs = static_cast<int64_t>(timegm(&utc)) * 1000 - systemMs();
}

int64_t BoardClock::nowMs() const { return systemMs() + offsetMs; }

int64_t BoardClock::systemMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
