/*
 * Builds key=value lines and passes them to one process-wide sink. A Line starts with its time and
 * event, each add() appends a field escaped by value(), and write() then drops, holds or prints
 * the text by the sink's mode. The sink starts Off; hold() makes it keep lines, and start() prints
 * the kept ones before any later one.
 */
#include "board/board_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <ostream>
#include <vector>

#include "board/board_key.h"
#include "board/utf8.h"

namespace {

enum class Mode { Off, Holding, Writing };

// The mutex guards the other fields. out is borrowed, and null until start() sets it together with
// Writing.
struct Sink {
    std::mutex mutex;
    Mode mode = Mode::Off;
    std::vector<std::string> held;
    std::ostream* out = nullptr;
};

Sink& sink() {
    static Sink theSink;
    return theSink;
}

bool plain(std::string_view text) {
    // Empty text is not plain, so it is written as "" and the field keeps a visible value.
    if (text.empty()) return false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte >= 0x7f || c == '"' || c == '=' || c == '\\') return false;
    }
    return true;
}

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

BoardLog::Line::Line(std::string_view event) {
    line = "ts=" + isoTime(nowMs());
    add("event", event);
}

BoardLog::Line& BoardLog::Line::add(std::string_view key, std::string_view text) {
    line += ' ';
    // The key goes in unescaped, so it must be a plain word from the code, not a client's text.
    line += key;
    line += '=';
    line += BoardLog::value(text);
    return *this;
}

BoardLog::Line& BoardLog::Line::add(std::string_view key, int64_t number) {
    return add(key, std::to_string(number));
}

BoardLog::Line& BoardLog::Line::add(std::string_view key, bool flag) {
    // Both words arrive as const char*, and the class's overload for that type is needed: without
    // it the pointer would convert to bool and this would call itself without end.
    return add(key, flag ? "true" : "false");
}

BoardLog::Line& BoardLog::Line::seconds(std::string_view key, double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return add(key, std::string_view(text));
}

std::string BoardLog::value(std::string_view text) {
    if (plain(text)) return std::string(text);
    // Judged over the whole text: one bad byte makes every byte from 0x80 up print as \xXX.
    const bool utf8 = Utf8::valid(text);
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        char escaped[8];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else if (byte >= 0x80 && !utf8) {
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string BoardLog::runHash(std::string_view runFile) {
    return BoardKey::sha256(runFile).substr(0, 16);
}

std::string BoardLog::isoTime(int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    // 61005 ms splits into 61 seconds and 5 ms: 1970-01-01T00:01:01.005Z.
    std::snprintf(text + length, sizeof text - length, ".%03dZ", static_cast<int>(ms % 1000));
    return text;
}

void BoardLog::hold() {
    std::lock_guard lock(sink().mutex);
    sink().mode = Mode::Holding;
}

void BoardLog::start(std::ostream& out) {
    Sink& to = sink();
    std::lock_guard lock(to.mutex);
    to.out = &out;
    to.mode = Mode::Writing;
    // Printed under the lock, so another thread's new line cannot come before the held ones.
    for (const std::string& line : to.held) out << line << '\n';
    out.flush();
    to.held.clear();
}

void BoardLog::write(const Line& line) {
    Sink& to = sink();
    std::lock_guard lock(to.mutex);
    if (to.mode == Mode::Holding) {
        to.held.push_back(line.text());
    } else if (to.mode == Mode::Writing) {
        // Flushed at once: the journal shows a line when it happens.
        *to.out << line.text() << std::endl;
    }
}
