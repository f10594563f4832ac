#pragma once

#include <cstdint>
#include <string>

// The board's idea of now, in milliseconds since 1970 (UTC). It is the
// system's clock unless MOSSFALCON_BOARD_CLOCK names the moment the board
// starts at ("2026-12-18T23:59:30Z"): then it runs on from there. That lets
// the tests, or an operator trying a board, see a day change without waiting
// for midnight.
class BoardClock {
public:
    static constexpr const char* VARIABLE = "MOSSFALCON_BOARD_CLOCK";

    // Raises std::invalid_argument naming the variable for a moment it cannot read.
    BoardClock();
    int64_t nowMs() const;

    static int64_t systemMs();

private:
    int64_t offsetMs = 0;
};
