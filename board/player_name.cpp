/*
 * Decides which names the board takes and how they are compared. check decodes the bytes to code
 * points, trims, tests the length, then looks for the first character of a refused kind; each
 * failure returns early with its reason. The accepted name is cut from the original bytes, not
 * encoded again.
 */
#include "board/player_name.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "board/utf8.h"

namespace {

// Unicode's White_Space property.
bool isWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool isControl(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// General category Cf as of Unicode 15: invisible characters that steer
// layout or shaping, and would let two names look alike or a name hide text.
bool isFormat(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    // Both ends of a range are included; a single character has the same value twice.
    static constexpr Range FORMAT[] = {
        {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
        {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
        {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
        {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
        {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
    };
    for (const Range& range : FORMAT) {
        if (c >= range.first && c <= range.last) return true;
    }
    return false;
}

bool isSeparator(char32_t c) { return c == 0x2028 || c == 0x2029; }

// The mask drops the lowest bit and the plane, so the last two code points of every plane match:
// 0x1FFFF & 0xFFFE is 0xFFFE.
bool isNoncharacter(char32_t c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; }

// Private-use characters have no agreed look: each player's font draws them
// differently or not at all, so a name holding one reads differently to
// each player.
bool isPrivateUse(char32_t c) {
    return (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF0000 && c <= 0xFFFFD) ||
           (c >= 0x100000 && c <= 0x10FFFD);
}

// Returns the words that go into the refusal, or null for a character that may stand in a name.
const char* unprintableKind(char32_t c) {
    if (isControl(c)) return "a control character";
    if (isFormat(c)) return "an invisible formatting character";
    if (isSeparator(c)) return "a line or paragraph separator";
    if (isNoncharacter(c)) return "a noncharacter";
    if (isPrivateUse(c)) return "a private-use character";
    return nullptr;
}

std::string codePointName(char32_t c) {
    char buffer[16];
    // At least four hex digits, as in U+00AD, and more when needed; even eight digits fit the
    // buffer.
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

}  // namespace

PlayerName::Checked PlayerName::check(std::string_view raw) {
    const auto decoded = Utf8::decode(raw);
    if (!decoded) return {{}, "the name is not valid UTF-8"};
    const std::vector<Utf8::CodePoint>& all = *decoded;

    // Trimming comes before the checks, so 24 letters with spaces around them pass, and a tab at
    // either end is dropped while one inside is refused as a control character.
    std::size_t first = 0, end = all.size();
    while (first < end && isWhiteSpace(all[first].value)) ++first;
    while (end > first && isWhiteSpace(all[end - 1].value)) --end;

    if (first == end) return {{}, "the name is empty"};
    if (end - first > MAX_CHARACTERS) {
        return {{}, "the name is longer than " + std::to_string(MAX_CHARACTERS) + " characters"};
    }
    for (std::size_t i = first; i < end; ++i) {
        if (const char* kind = unprintableKind(all[i].value)) {
            // The position counts from 1 in the trimmed name: for two spaces, "a", a tab and "b",
            // the tab is at character 2.
            return {{},
                    std::string("the name holds ") + kind + " (" + codePointName(all[i].value) +
                        ") at character " + std::to_string(i - first + 1)};
        }
    }
    // Offsets are in bytes: a space followed by the two-byte "É" gives from 1 and to 3. The check
    // for an empty name above ensures that both characters exist.
    const std::size_t from = all[first].offset;
    const std::size_t to = all[end - 1].offset + all[end - 1].length;
    return {std::string(raw.substr(from, to - from)), {}};
}

std::string PlayerName::folded(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        // Every byte of a multi-byte UTF-8 character lies outside ASCII, so this cannot alter part
        // of one.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}
