#include "board/player_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

struct Accepted {
    std::string raw;
    std::string kept;
};

TEST(PlayerName, KeepsPrintableNamesTrimmedOfWhiteSpace) {
    const Accepted cases[] = {
        {"Falcon", "Falcon"},
        {" \tFalcon  ", "Falcon"},
        // Inner spaces stay; only the ends are trimmed.
        {"Moss  Falcon", "Moss  Falcon"},
        // Unicode white space at either end: NBSP, ideographic space, em
        // space, line and paragraph separators, NEL and vertical tab.
        {"\u00A0\u3000Moss\u2003Falcon\u2028\u2029", "Moss\u2003Falcon"},
        {"\u0085x\v", "x"},
        {"a\u00A0b", "a\u00A0b"},
        {"a\u200Ab", "a\u200Ab"},  // hair space, the last space before U+200B
        {"\u00A1Ol\u00E9!", "\u00A1Ol\u00E9!"},
        {"\uFFFC\uFFFD", "\uFFFC\uFFFD"},  // just past the format range U+FFF9-FFFB
        {"\u9DF9 \U0001F985", "\u9DF9 \U0001F985"},
        // The limit counts characters, not bytes: 24 of two, three and four
        // bytes each.
        {repeat("\u00E9", 24), repeat("\u00E9", 24)},
        {repeat("\u9DF9", 24), repeat("\u9DF9", 24)},
        {repeat("\U0001F985", 24), repeat("\U0001F985", 24)},
        {" " + repeat("a", 24) + "\u3000", repeat("a", 24)},
        {"z", "z"},
        // The code points next to the byte sequences refused as malformed:
        // U+D7FF (below the surrogates), U+0800, U+10000.
        {"\xED\x9F\xBF", "\xED\x9F\xBF"},
        {"\xE0\xA0\x80", "\xE0\xA0\x80"},
        {"\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
    };
    for (const Accepted& c : cases) {
        const PlayerName::Checked checked = PlayerName::check(c.raw);
        EXPECT_TRUE(checked.ok()) << c.raw << ": " << checked.refusal;
        EXPECT_EQ(checked.name, c.kept) << c.raw;
    }
}

struct Refused {
    std::string raw;
    std::string reason;
};

void expectRefused(const Refused& c) {
    const PlayerName::Checked checked = PlayerName::check(c.raw);
    EXPECT_FALSE(checked.ok()) << c.raw;
    EXPECT_EQ(checked.refusal, c.reason) << c.raw;
}

TEST(PlayerName, RefusesEmptyAndOverlongNames) {
    const std::string tooLong = "the name is longer than 24 characters";
    const Refused cases[] = {
        {"", "the name is empty"},
        {" \t\u3000\u00A0\n", "the name is empty"},
        {repeat("a", 25), tooLong},
        {repeat("\u00E9", 25), tooLong},
        {repeat("\U0001F985", 25), tooLong},
        {" " + repeat("a", 12) + " " + repeat("b", 12), tooLong},
    };
    for (const Refused& c : cases) expectRefused(c);
}

TEST(PlayerName, RefusesMalformedUtf8) {
    const std::string bad = "the name is not valid UTF-8";
    const Refused cases[] = {
        {"\x80", bad},              // a continuation byte alone
        {"ab\xC3", bad},            // cut short
        {"\xE2\x82", bad},          // cut short
        {"a\xC3(", bad},            // lead without its continuation
        {"\xC0\xAF", bad},          // overlong '/'
        {"\xC1\xBF", bad},          // overlong
        {"\xE0\x80\xAF", bad},      // overlong '/'
        {"\xE0\x9F\xBF", bad},      // overlong U+07FF
        {"\xF0\x80\x80\xAF", bad},  // overlong '/'
        {"\xF0\x8F\xBF\xBF", bad},  // overlong U+FFFF
        {"\xED\xA0\x80", bad},      // surrogate U+D800
        {"\xED\xBF\xBF", bad},      // surrogate U+DFFF
        {"\xF4\x90\x80\x80", bad},  // U+110000
        {"\xF5\x80\x80\x80", bad},  // lead byte past U+10FFFF
        {"\xFF", bad},
        {"Falcon \xC3", bad},  // broken at an end is not trimmed away
        {"\xFE", bad},
    };
    for (const Refused& c : cases) expectRefused(c);
}

TEST(PlayerName, NamesTheUnprintableCharacterAndWhereItIs) {
    // "the name holds WHAT (U+XXXX) at character N"
    const auto holding = [](const char* what) {
        return [what](const char* codePoint, int at) {
            return std::string("the name holds ") + what + " (" + codePoint + ") at character " +
                   std::to_string(at);
        };
    };
    const auto control = holding("a control character");
    const auto format = holding("an invisible formatting character");
    const auto noncharacter = holding("a noncharacter");
    const auto privateUse = holding("a private-use character");
    const Refused cases[] = {
        {"ab\a", control("U+0007", 3)},
        {std::string("a\0b", 3), control("U+0000", 2)},
        {"a\tb", control("U+0009", 2)},  // white space inside the name is a tab still
        {"a\x1F", control("U+001F", 2)},
        {"a\x7F", control("U+007F", 2)},
        {"a\u0085b", control("U+0085", 2)},
        {"a\u009F", control("U+009F", 2)},
        // Positions count characters of the trimmed name, not bytes.
        {"  \u00E9\u00E9\x1B", control("U+001B", 3)},
        {"x\u00AD", format("U+00AD", 2)},
        {"\uFEFFFalcon", format("U+FEFF", 1)},
        {"a\u200Bb", format("U+200B", 2)},
        {"a\u200F", format("U+200F", 2)},
        {"a\u202Eb", format("U+202E", 2)},
        {"a\u2060", format("U+2060", 2)},
        {"a\u2066", format("U+2066", 2)},
        {"a\u0600", format("U+0600", 2)},
        {"a\u061C", format("U+061C", 2)},
        {"a\u06DD", format("U+06DD", 2)},
        {"a\u070F", format("U+070F", 2)},
        {"a\u0890", format("U+0890", 2)},
        {"a\u08E2", format("U+08E2", 2)},
        {"a\u180E", format("U+180E", 2)},
        {"a\uFFF9", format("U+FFF9", 2)},
        {"a\uFFFB", format("U+FFFB", 2)},
        {"a\U000110BD", format("U+110BD", 2)},
        {"a\U000110CD", format("U+110CD", 2)},
        {"a\U0001343F", format("U+1343F", 2)},
        {"a\U0001BCA3", format("U+1BCA3", 2)},
        {"a\U0001D173", format("U+1D173", 2)},
        {"a\U0001D17A", format("U+1D17A", 2)},
        {"a\U000E0001", format("U+E0001", 2)},
        {"a\U000E0041", format("U+E0041", 2)},  // a tag letter
        {"a\U000E007F", format("U+E007F", 2)},
        {"a\u2028b", "the name holds a line or paragraph separator (U+2028) at character 2"},
        {"a\u2029b", "the name holds a line or paragraph separator (U+2029) at character 2"},
        {"a\uFDD0", noncharacter("U+FDD0", 2)},
        {"a\uFDEF", noncharacter("U+FDEF", 2)},
        {"a\xEF\xBF\xBE", noncharacter("U+FFFE", 2)},
        {"a\xEF\xBF\xBF", noncharacter("U+FFFF", 2)},
        {"a\U0001FFFE", noncharacter("U+1FFFE", 2)},
        {"a\U0010FFFF", noncharacter("U+10FFFF", 2)},
        {"a\uE000", privateUse("U+E000", 2)},
        {"a\uF8FF", privateUse("U+F8FF", 2)},
        {"a\U000F0000", privateUse("U+F0000", 2)},
        {"a\U0010FFFD", privateUse("U+10FFFD", 2)},
        // The first offender is the one named.
        {"ab\u200Bc\a", format("U+200B", 3)},
    };
    for (const Refused& c : cases) expectRefused(c);
}

TEST(PlayerName, FoldsAsciiCaseOnly) {
    const Accepted cases[] = {
        {"MossFALCON", "mossfalcon"},
        {"already lower 123", "already lower 123"},
        // Neighbours of A-Z and a-z are not letters.
        {"@AZ[`az{", "@az[`az{"},
        // Other letters keep their case and their bytes.
        {"\u00C9CLAIR", "\u00C9clair"},
        {"\u0394\u03B4", "\u0394\u03B4"},
        {"\u0130I", "\u0130i"},
    };
    for (const Accepted& c : cases) EXPECT_EQ(PlayerName::folded(c.raw), c.kept) << c.raw;
}

}  // namespace
