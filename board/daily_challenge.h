#pragma once

#include <iosfwd>
#include <string>

// A board's challenge of the day, as the launcher's --daily asks for it
// before a window opens.
struct DailyChallenge {
    std::string board;  // http://HOST[:PORT][/PATH] or https://…

    // Prints "DATE SEED" ("2026-12-18 1886245954") on OUT and answers 0, or
    // says on ERR why there is none and answers 1.
    int fetch(std::ostream& out, std::ostream& err) const;
};
