/*
 * Holds the two checks behind the fuzz targets, which return a fault as text instead of throwing.
 * The replay check parses a text, writes the script back line by line and parses that again to
 * compare. The options check turns bytes into environment variables and a scratch file, then
 * compares what readRunOptions returns with what was set. It changes the process environment and
 * reuses one scratch file, so it must not run on two threads at once.
 */
#include "tests/fuzz/input_checks.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "framework/error.h"
#include "framework/replay_format.h"
#include "game/run_options.h"

namespace {

bool isDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "MOSSFALCON_INPUT: NAME:LINE: reason" with LINE within the text's lines.
std::string checkLineMessage(const std::string& message, const std::string& name,
                             std::string_view text) {
    const std::string prefix = "MOSSFALCON_INPUT: " + name + ":";
    if (message.rfind(prefix, 0) != 0) return "message without variable and file: " + message;
    // The search starts behind the prefix because the variable name is itself followed by a colon
    // and a space. "MOSSFALCON_INPUT: fuzz.txt:3: reason" leaves "3" as the line.
    const size_t colon = message.find(": ", prefix.size());
    if (colon == std::string::npos) return "message without a reason: " + message;
    const std::string_view line =
        std::string_view(message).substr(prefix.size(), colon - prefix.size());
    if (!isDigits(line)) return "message without a line number: " + message;
    // Lines are newlines plus one, so a text ending in a newline also counts the empty line after
    // it: "a\nb\n" gives 3.
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    // A number too large for the type becomes the largest unsigned long, which the range check
    // below then refuses.
    const unsigned long number = std::strtoul(std::string(line).c_str(), nullptr, 10);
    if (number < 1 || number > lines) return "line number outside the file: " + message;
    return "";
}

std::string sameScripts(const ReplayScript& a, const ReplayScript& b) {
    if (a.seed != b.seed) return "seed changed on reading back";
    if (a.frames.size() != b.frames.size()) return "frame count changed on reading back";
    for (size_t i = 0; i < a.frames.size(); ++i) {
        if (a.frames[i].frame != b.frames[i].frame || !(a.frames[i].input == b.frames[i].input)) {
            return "frame line " + std::to_string(i) + " changed on reading back";
        }
    }
    if (a.checks != b.checks) return "checks changed on reading back";
    return "";
}

// One scratch file per process for the replay file's content.
std::string scratchName;
void removeScratch() { std::remove(scratchName.c_str()); }

const std::string& replayFile() {
    if (scratchName.empty()) {
        char pattern[] = "/tmp/mossfalcon-fuzz-XXXXXX";
        // mkstemp creates the file and fills in the name; only the name is kept, since each input
        // reopens the file by it.
        const int fd = mkstemp(pattern);
        if (fd >= 0) close(fd);
        scratchName = pattern;
        // Registered once, and after scratchName was constructed, so the handler runs before that
        // string is destroyed.
        std::atexit(removeScratch);
    }
    return scratchName;
}

bool startsWithVariable(const std::string& message) {
    for (const char* name :
         {"MOSSFALCON_SEED: ", "MOSSFALCON_INPUT: ", "MOSSFALCON_RECORD: ", "MOSSFALCON_TRACE: "}) {
        if (message.rfind(name, 0) == 0) return true;
    }
    return false;
}

// Brings the text to the form std::to_string gives: "007" becomes "7" and "000" becomes "0".
std::string withoutLeadingZeros(std::string_view digits) {
    const size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? "0" : std::string(digits.substr(first));
}

}  // namespace

std::string checkReplayText(std::string_view text) {
    ReplayScript script;
    try {
        script = Vesk_parseReplay(text, "fuzz.txt", "MOSSFALCON_INPUT");
    } catch (const VeskError& error) {
        return checkLineMessage(error.what(), "fuzz.txt", text);
    }
    for (size_t i = 1; i < script.frames.size(); ++i) {
        // Equal neighbours count as a fault too, so a frame number appears at most once.
        if (script.frames[i].frame <= script.frames[i - 1].frame) return "frames not increasing";
    }
    for (size_t i = 1; i < script.checks.size(); ++i) {
        if (script.checks[i].frame <= script.checks[i - 1].frame) return "checks not increasing";
    }
    // Written back as the recorder would: a frame's input line before its check.
    std::string again = script.seed ? "seed " + std::to_string(*script.seed) + "\n" : "";
    size_t check = 0;
    for (const ReplayFrame& frame : script.frames) {
        // Merges two sorted lists. The strict comparison holds a check back until its own frame's
        // input line is written: frames 10 and 20 with checks 10 and 15 give input 10, check 10,
        // check 15, input 20.
        for (; check < script.checks.size() && script.checks[check].frame < frame.frame; ++check) {
            again += Vesk_formatCheckLine(script.checks[check]) + "\n";
        }
        again += Vesk_formatReplayLine(frame.frame, frame.input) + "\n";
    }
    for (; check < script.checks.size(); ++check) {
        again += Vesk_formatCheckLine(script.checks[check]) + "\n";
    }
    try {
        // This second parse has its own try block, because a refusal here is a fault, while a
        // refusal of the first text is a valid outcome.
        return sameScripts(script, Vesk_parseReplay(again, "again.txt", "MOSSFALCON_INPUT"));
    } catch (const VeskError& error) {
        return std::string("the recorder's own lines were refused: ") + error.what();
    }
}

std::string checkRunOptions(const uint8_t* data, size_t size) {
    if (size == 0) return "";
    const unsigned set = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string_view fields[3];
    // After the first byte, "7\0r\0t\0abc" gives seed "7", record "r", trace "t" and file content
    // "abc". If a NUL is missing, the field takes everything left and the later ones stay empty.
    for (std::string_view& field : fields) {
        const size_t end = rest.find('\0');
        field = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    // setenv needs terminated strings, which the views are not. The fields were cut at NUL bytes,
    // so c_str() loses nothing.
    const std::string seed(fields[0]), record(fields[1]), trace(fields[2]);
    const std::string& file = replayFile();
    FILE* out = fopen(file.c_str(), "wb");
    if (!out) return "cannot write " + file;
    // An empty view may hold a null pointer, which fwrite must not be given.
    if (!rest.empty()) fwrite(rest.data(), 1, rest.size(), out);
    // Closing flushes the content before readRunOptions can open the file by name.
    fclose(out);

    const char* names[] = {"MOSSFALCON_SEED", "MOSSFALCON_INPUT", "MOSSFALCON_RECORD",
                           "MOSSFALCON_TRACE"};
    const std::string values[] = {seed, file, record, trace};
    for (int i = 0; i < 4; ++i) {
        if (set & (1u << i)) {
            setenv(names[i], values[i].c_str(), 1);
        } else {
            // Clears what an earlier input in the same process may have left set.
            unsetenv(names[i]);
        }
    }
    RunOptions options;
    try {
        options = readRunOptions();
    } catch (const VeskError& error) {
        const std::string message = error.what();
        return startsWithVariable(message) ? "" : "error naming no variable: " + message;
    }
    // A seed that was set must be all digits and keep its value: "007" may read back as 7, but
    // "7x" must have been refused.
    if ((set & 1) && (!isDigits(seed) || !options.seed ||
                      std::to_string(*options.seed) != withoutLeadingZeros(seed))) {
        return "seed '" + seed + "' accepted as something else";
    }
    if (options.replay.has_value() != ((set & 2) != 0)) return "replay read without its variable";
    // Without the seed variable the seed is the replay file's, or absent when there is no replay
    // or it names none.
    if (!(set & 1) && options.seed != (options.replay ? options.replay->seed : std::nullopt)) {
        return "seed does not come from the replay file";
    }
    if (options.recordFile != ((set & 4) ? record : "")) return "record name changed";
    if (options.traceFile != ((set & 8) ? trace : "")) return "trace name changed";
    return "";
}
