#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The names players put on the board.
class PlayerName {
public:
    // Counted in characters (Unicode code points), not bytes.
    static constexpr std::size_t MAX_CHARACTERS = 24;

    struct Checked {
        std::string name;     // trimmed, as it will be kept; only meaningful when ok()
        std::string refusal;  // why the name is refused, in words a player reads
        bool ok() const { return refusal.empty(); }
    };

    // Trims Unicode white space from both ends, then accepts 1 to MAX_CHARACTERS
    // characters of valid UTF-8 that all print: no control, format or separator
    // characters, no noncharacters and no private-use characters.
    static Checked check(std::string_view raw);

    // The form names are compared in: ASCII A-Z lowered, every other byte kept,
    // so "Falcon" and "FALCON" are one name but "É" and "é" are two.
    static std::string folded(std::string_view name);
};
