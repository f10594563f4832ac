#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

// The board's log: one line on standard output for each decision it takes,
// as key=value pairs (logfmt), read under systemd with journalctl. A value
// that is not a plain word is quoted and escaped, so that no name, reason
// or address sent by a client can start a line of its own or add a field.
class BoardLog {
public:
    // One line, its fields in the order added; "ts" and "event" come first.
    class Line {
    public:
        explicit Line(std::string_view event);
        Line& add(std::string_view key, std::string_view value);
        Line& add(std::string_view key, const char* value) {
            return add(key, std::string_view(value));
        }
        Line& add(std::string_view key, int64_t value);
        Line& add(std::string_view key, int value) { return add(key, int64_t{value}); }
        Line& add(std::string_view key, bool value);
        // Seconds with millisecond precision: "0.412".
        Line& seconds(std::string_view key, double value);
        const std::string& text() const { return line; }

    private:
        std::string line;
    };

    // A value as logfmt writes it: bare when it is a plain word, otherwise in
    // double quotes with \" \\ \n \r \t, \u00XX for other control characters
    // and \xXX for each byte of text that is not UTF-8.
    static std::string value(std::string_view text);
    // The first 16 hex digits of the SHA-256 of a run file: which run a line
    // is about, without the file itself.
    static std::string runHash(std::string_view runFile);
    // "2026-12-16T07:41:05.123Z"
    static std::string isoTime(int64_t msSince1970);

    // Until start(), lines are kept back (the first line a serving board
    // prints says where it listens); then they are written and each later
    // one as it comes. A program that never calls hold() logs nothing.
    static void hold();
    static void start(std::ostream& out);
    static void write(const Line& line);
};
