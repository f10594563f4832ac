#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

// Text as the board takes it: strict UTF-8, as the Unicode standard defines
// its well-formed sequences. PostgreSQL keeps nothing else in a text column,
// and a name is checked character by character.
class Utf8 {
public:
    struct CodePoint {
        char32_t value;
        std::size_t offset;  // of its first byte in the raw text
        std::size_t length;  // in bytes
    };

    // The characters of `text`; nothing when it is not strict UTF-8 (an
    // overlong form, a surrogate, a value past U+10FFFF, a stray or missing
    // continuation byte).
    static std::optional<std::vector<CodePoint>> decode(std::string_view text);
    // The same test, keeping nothing: for a whole run file.
    static bool valid(std::string_view text);
};
