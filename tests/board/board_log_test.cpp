/*
 * Pins the exact text of log output: how one value is quoted and escaped, how chained calls build
 * a line, and how milliseconds since 1970 become a timestamp.
 */
#include "board/board_log.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

TEST(BoardLog, AValueIsBareOnlyWhenItIsAPlainWord) {
    struct Case {
        std::string value;
        std::string written;
    };
    // The explicit length 4 keeps the trailing NUL in the value. In the last case \xc3 opens a
    // two-byte character that never ends, so it is escaped like \xff.
    const Case cases[] = {
        {"Ann", "Ann"},
        {"00:53:516", "00:53:516"},
        {"", R"("")"},
        {"Ann Lee", R"("Ann Lee")"},
        {"x=1", R"("x=1")"},
        {R"(a"b)", R"("a\"b")"},
        {R"(a\b)", R"("a\\b")"},
        {"a\nts=1 event=kept", R"("a\nts=1 event=kept")"},
        {"\r\t", R"("\r\t")"},
        {std::string("\x01\x1b\x7f\0", 4), R"("\u0001\u001b\u007f\u0000")"},
        // Text that is UTF-8 is kept as it is, quoted; bytes that are not, escaped.
        {"Fran\xc3\xa7ois", "\"Fran\xc3\xa7ois\""},
        {"a\xff\xc3", R"("a\xff\xc3")"},
    };
    for (const Case& c : cases) EXPECT_EQ(BoardLog::value(c.value), c.written) << c.value;
}

TEST(BoardLog, ALineIsItsTimeItsEventAndItsFieldsInOrder) {
    BoardLog::Line line("kept");
    line.add("name", R"(Q" id=9)").add("rank", 3).add("claimed", true).seconds("took", 0.0126);
    // The time is matched by shape alone, the rest exactly: the quote inside the name is escaped,
    // so id=9 stays part of it, and 0.0126 rounds to 0.013.
    EXPECT_TRUE(std::regex_match(
        line.text(), std::regex(R"(ts=\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z event=kept )"
                                R"(name="Q\\" id=9" rank=3 claimed=true took=0\.013)")))
        << line.text();
}

TEST(BoardLog, TimesAreUtcToTheMillisecond) {
    EXPECT_EQ(BoardLog::isoTime(0), "1970-01-01T00:00:00.000Z");
    // 2026-12-16 is day 20,803 since 1970.
    EXPECT_EQ(BoardLog::isoTime(int64_t{20803} * 86400000 + 7 * 3600000 + 41 * 60000 + 5123),
              "2026-12-16T07:41:05.123Z");
}

}  // namespace
