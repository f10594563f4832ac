/*
 * Turns replay text into a ReplayScript and writes single lines in the same form. Vesk_loadReplay
 * reads the whole file and hands its bytes to Vesk_parseReplay, which picks a case by each line's
 * first word and takes any word it does not know for a frame number. The helpers know neither file
 * nor line: they throw a LineError holding only the reason, and the one catch in the loop adds
 * origin, file and line number. The first bad line ends parsing, so a caller gets a complete
 * script or an exception.
 */
#include "framework/replay_format.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// ---- parsing -------------------------------------------------------------

class LineError {
public:
    std::string text;
};

// A decimal integer in [low, high], with a sign only where low is negative.
bool parseNumber(std::string_view text, int64_t low, int64_t high, int64_t& value) {
    size_t at = 0;
    bool negative = false;
    // Where low is 0 the '-' stays in the text and fails below as a non-digit. A '+' is refused in
    // either case.
    if (low < 0 && !text.empty() && text[0] == '-') {
        negative = true;
        at = 1;
    }
    // Refuses an empty text and a lone '-'. Ten digits are enough for 4294967295, the largest
    // bound used here, and keep the magnitude at 9999999999 or less, so the sum cannot overflow
    // before the range check. Leading zeros count too: 00000000001 has eleven digits and is
    // refused.
    if (at == text.size() || text.size() - at > 10) return false;
    int64_t magnitude = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9') return false;
        magnitude = magnitude * 10 + (text[at] - '0');
    }
    value = negative ? -magnitude : magnitude;
    return value >= low && value <= high;
}

int64_t numberOrFail(std::string_view text, int64_t low, int64_t high, const char* what) {
    int64_t value = 0;
    if (!parseNumber(text, low, high, value)) {
        throw LineError{std::string(what) + " must be a number from " + std::to_string(low) +
                        " to " + std::to_string(high) + ", not '" + std::string(text) + "'"};
    }
    return value;
}

// The words are views into the line, so they are valid only as long as the text behind it.
std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        // Trailing blanks leave end equal to at. Skipping that case means no word is ever empty,
        // which lets the parser read words[0][0] unchecked.
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// The words after "assisted", as written: shown by the verifier and the
// board, so kept to one short line of printable ASCII.
std::string assistedTextOrFail(std::string_view line) {
    constexpr size_t LONGEST = 64;
    // The caller has seen that the first word is "assisted", so the first match is that word and 8
    // skips its length. Cutting from the line, not from the split words, keeps the blanks inside
    // the name as written.
    std::string_view text = line.substr(line.find("assisted") + 8);
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (text.empty()) throw LineError{"assisted takes the name of the tool"};
    if (text.size() > LONGEST) {
        throw LineError{"assisted takes at most " + std::to_string(LONGEST) + " characters"};
    }
    for (char c : text) {
        // A byte above 0x7f is negative where char is signed and large where it is not; one of the
        // two tests catches it either way. A tab inside the name is refused as well.
        if (c < 0x20 || c > 0x7e) {
            throw LineError{"assisted takes printable ASCII characters only"};
        }
    }
    return std::string(text);
}

// Exactly 16 lowercase hex digits, as the recorder writes them.
uint64_t digestOrFail(std::string_view text) {
    uint64_t value = 0;
    // Sixteen digits of four bits fill the 64 bits exactly, so no shift loses a digit.
    bool valid = text.size() == 16;
    for (size_t at = 0; valid && at < text.size(); ++at) {
        const char c = text[at];
        valid = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        // Digits sort before letters in ASCII, so c <= '9' tells them apart: "1f" gives 1, then 1
        // << 4 | 15 = 31. A bad character also passes through here, but its value is dropped by
        // the throw below.
        value = value << 4 | static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    if (!valid) {
        throw LineError{"check digest must be 16 lowercase hex digits, not '" + std::string(text) +
                        "'"};
    }
    return value;
}

InputSnapshot parseTokens(const std::vector<std::string_view>& words) {
    InputSnapshot input;
    bool mouseSeen = false, axis0Seen = false, axis1Seen = false;
    // Word 0 is the frame number. A line with nothing after it is valid and yields the default
    // InputSnapshot.
    for (size_t i = 1; i < words.size(); ++i) {
        std::string_view word = words[i];
        size_t equals = word.find('=');
        std::string_view name = word.substr(0, equals);
        std::string_view value = equals == std::string_view::npos ? "" : word.substr(equals + 1);
        // Guards the tokens that hold one value, where a second would silently replace the first.
        // key and button only set a bit, so repeating them does no harm.
        auto once = [&](bool& seen) {
            if (seen) throw LineError{std::string(name) + " given twice"};
            seen = true;
        };
        if (equals == std::string_view::npos) {
            throw LineError{"unknown token '" + std::string(word) + "'"};
        } else if (name == "key") {
            input.keys.set(numberOrFail(value, 0, INPUT_KEY_COUNT - 1, "key"));
        } else if (name == "mouse") {
            once(mouseSeen);
            input.mouseButtons = static_cast<uint8_t>(numberOrFail(value, 0, 255, "mouse"));
        } else if (name == "axis0") {
            once(axis0Seen);
            input.axis0 = static_cast<int16_t>(numberOrFail(value, -32768, 32767, "axis0"));
        } else if (name == "axis1") {
            once(axis1Seen);
            input.axis1 = static_cast<int16_t>(numberOrFail(value, -32768, 32767, "axis1"));
        } else if (name == "button") {
            // The range check comes before the shift: the highest button, 15, gives 1u << 15,
            // which still fits uint16_t. Buttons 0 and 2 together give 1 | 4 = 5.
            input.buttons |= static_cast<uint16_t>(
                1u << numberOrFail(value, 0, REPLAY_BUTTON_COUNT - 1, "button"));
        } else {
            throw LineError{"unknown token '" + std::string(word) + "'"};
        }
    }
    return input;
}

}  // namespace

ReplayScript Vesk_parseReplay(std::string_view text, const std::string& fileName,
                              const std::string& origin) {
    ReplayScript result;
    size_t lineNumber = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // A last line without a newline runs to the end of the text; at then lands past the size
        // and ends the loop.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        try {
            std::vector<std::string_view> words = splitWords(line);
            // The empty test must come first, as words[0] is read next. A '#' opens a comment only
            // at the start of the first word; later in a frame line it is read as a token and
            // refused.
            if (words.empty() || words[0][0] == '#') continue;
            if (words[0] == "seed") {
                if (result.seed) throw LineError{"seed given twice"};
                // A check closes the header just as a frame line does, here and for practice and
                // assisted.
                if (!result.frames.empty() || !result.checks.empty()) {
                    throw LineError{"seed after the first frame line"};
                }
                if (words.size() != 2) throw LineError{"seed takes one number"};
                result.seed = static_cast<uint32_t>(numberOrFail(words[1], 0, 4294967295, "seed"));
                continue;
            }
            if (words[0] == "practice") {
                if (result.practiceFrom) throw LineError{"practice given twice"};
                if (!result.frames.empty() || !result.checks.empty()) {
                    throw LineError{"practice after the first frame line"};
                }
                if (words.size() != 2) throw LineError{"practice takes one frame"};
                result.practiceFrom =
                    static_cast<uint32_t>(numberOrFail(words[1], 0, 4294967295, "practice frame"));
                continue;
            }
            if (words[0] == "assisted") {
                if (result.assisted) throw LineError{"assisted given twice"};
                if (!result.frames.empty() || !result.checks.empty()) {
                    throw LineError{"assisted after the first frame line"};
                }
                result.assisted = assistedTextOrFail(line);
                continue;
            }
            if (words[0] == "check") {
                if (words.size() != 3) throw LineError{"check takes a frame and a digest"};
                ReplayCheck check;
                check.frame =
                    static_cast<uint32_t>(numberOrFail(words[1], 0, 4294967295, "check frame"));
                check.digest = digestOrFail(words[2]);
                if (!result.checks.empty() && check.frame <= result.checks.back().frame) {
                    throw LineError{"check frames must increase"};
                }
                // Equality passes here but not in the frame line's test against the last check:
                // after the line of frame 10, "check 10" is accepted, while a line of frame 10
                // after "check 10" is refused.
                if (!result.frames.empty() && check.frame < result.frames.back().frame) {
                    throw LineError{"check of frame " + std::to_string(check.frame) +
                                    " after the line of frame " +
                                    std::to_string(result.frames.back().frame)};
                }
                result.checks.push_back(check);
                continue;
            }
            ReplayFrame frame;
            frame.frame = static_cast<uint32_t>(numberOrFail(words[0], 0, 4294967295, "frame"));
            if (!result.frames.empty() && frame.frame <= result.frames.back().frame) {
                throw LineError{"frame numbers must increase"};
            }
            if (!result.checks.empty() && frame.frame <= result.checks.back().frame) {
                throw LineError{"line of frame " + std::to_string(frame.frame) +
                                " after the check of frame " +
                                std::to_string(result.checks.back().frame)};
            }
            frame.input = parseTokens(words);
            result.frames.push_back(frame);
        } catch (const LineError& error) {
            throw ReplayLineError(
                origin + ": " + fileName + ":" + std::to_string(lineNumber) + ": " + error.text,
                lineNumber, error.text);
        }
    }
    return result;
}

ReplayScript Vesk_loadReplay(const std::string& fileName, const std::string& origin) {
    // Binary mode hands the bytes over unchanged; the parser itself strips the '\r' of a CRLF
    // line.
    FILE* in = fopen(fileName.c_str(), "rb");
    if (!in) throw VeskError(origin + ": " + fileName + ": " + std::strerror(errno));
    std::string content;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, in)) > 0) content.append(buffer, got);
    // A directory opens but cannot be read.
    const bool failed = ferror(in);
    // Saved before fclose, which may change errno.
    const int error = errno;
    fclose(in);
    if (failed) throw VeskError(origin + ": " + fileName + ": " + std::strerror(error));
    return Vesk_parseReplay(content, fileName, origin);
}

// Shares the number rules of the file's seed line, but has no line to name and so raises a plain
// VeskError. The text must not be null, as it becomes a string_view.
uint32_t Vesk_parseSeed(const char* text, const std::string& origin) {
    int64_t value = 0;
    if (!parseNumber(text, 0, 4294967295, value)) {
        throw VeskError(origin + ": must be a number from 0 to 4294967295, not '" + text + "'");
    }
    return static_cast<uint32_t>(value);
}

// Writes tokens only for what is set, so an input at rest is the bare frame number. Frame 12 with
// axis0 at -300 and buttons 5 (bits 0 and 2) gives "12 axis0=-300 button=0 button=2".
std::string Vesk_formatReplayLine(uint32_t frame, const InputSnapshot& input) {
    std::string line = std::to_string(frame);
    for (int key = 0; key < INPUT_KEY_COUNT; ++key) {
        if (input.keys[key]) line += " key=" + std::to_string(key);
    }
    if (input.mouseButtons) line += " mouse=" + std::to_string(input.mouseButtons);
    if (input.axis0) line += " axis0=" + std::to_string(input.axis0);
    if (input.axis1) line += " axis1=" + std::to_string(input.axis1);
    for (int button = 0; button < REPLAY_BUTTON_COUNT; ++button) {
        if ((input.buttons >> button) & 1) line += " button=" + std::to_string(button);
    }
    return line;
}

void Vesk_formatCheckLine(char (&line)[REPLAY_CHECK_LINE_SIZE], const ReplayCheck& check) {
    // Padding to 16 digits is required, since digestOrFail refuses a shorter one: 0x2a becomes
    // 000000000000002a. The longest line takes 6 + 10 + 1 + 16 characters and the terminator, 34
    // of the 48 bytes.
    snprintf(line, sizeof line, "check %lu %016llx", static_cast<unsigned long>(check.frame),
             static_cast<unsigned long long>(check.digest));
}

std::string Vesk_formatCheckLine(const ReplayCheck& check) {
    char line[REPLAY_CHECK_LINE_SIZE];
    Vesk_formatCheckLine(line, check);
    return line;
}
