/*
 * Walks text as strict UTF-8 and hands each decoded character to a callback. `decode` collects
 * them and `valid` ignores them, so both accept exactly the same text, the empty one included.
 * Characters before a malformed byte have already been handed over when the walk fails, so
 * `decode` drops its partial list.
 */
#include "board/utf8.h"

namespace {

// Calls each(Utf8::CodePoint) for every character; false at the first malformed byte.
template <typename Each>
bool walk(std::string_view text, Each each) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length;
        char32_t value;
        // The second byte's range depends on the lead: that is what rules
        // out overlongs, surrogates and values past U+10FFFF.
        unsigned char low = 0x80, high = 0xBF;
        if (lead < 0x80) {
            each(Utf8::CodePoint{lead, i, 1});
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;
            // ED 9F BF is U+D7FF, the last character before the surrogates.
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            value = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // Checked before the loop below, which reads up to text[i + length - 1].
        if (text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto byte = static_cast<unsigned char>(text[i + k]);
            if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF)) {
                return false;
            }
            // For C3 A9 the value starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
            value = (value << 6) | (byte & 0x3F);
        }
        each(Utf8::CodePoint{value, i, length});
        i += length;
    }
    return true;
}

}  // namespace

std::optional<std::vector<Utf8::CodePoint>> Utf8::decode(std::string_view text) {
    std::vector<CodePoint> out;
    if (!walk(text, [&](const CodePoint& point) { out.push_back(point); })) return std::nullopt;
    return out;
}

bool Utf8::valid(std::string_view text) {
    return walk(text, [](const CodePoint&) {});
}
