/*
 * Writes one JSON line per frame, holding the state and the sound and music calls made since the
 * last line. A TraceWriter installs collectSound as the sound observer, which fills two lists
 * shared by the whole program; appendTraceLine walks the state with a JsonVisitor, adds both lists
 * and empties them. Calls must therefore be collected before their frame's line is built, and two
 * writers at once would share the same lists.
 */
#include "game/trace_writer.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "framework/error.h"
#include "framework/frame.h"
#include "framework/sound.h"
#include "game/state_fields.h"

namespace {

// The sounds and music calls of the frame being traced, in order.
std::vector<std::string> frameSounds;
std::vector<std::string> frameMusic;

void collectSound(bool music, std::string_view what) {
    (music ? frameMusic : frameSounds).emplace_back(what);
}

// The result must stay under 64 characters: snprintf returns the full length even when it cuts the
// text, and append trusts that length. Text of free length goes through appendString instead.
void appendFormat(std::string& line, const char* format, auto... values) {
    char buffer[64];
    int length = snprintf(buffer, sizeof buffer, format, values...);
    line.append(buffer, static_cast<size_t>(length));
}

// Nine significant digits read back to the same 32-bit float.
void appendFloat(std::string& line, const char* name, float value) {
    appendFormat(line, "\"%s\":%.9g", name, static_cast<double>(value));
}

void appendInt(std::string& line, const char* name, long long value) {
    appendFormat(line, "\"%s\":%lld", name, value);
}

void appendBool(std::string& line, const char* name, bool value) {
    appendFormat(line, "\"%s\":%s", name, value ? "true" : "false");
}

void appendString(std::string& line, std::string_view value) {
    line += '"';
    for (char c : value) {
        if (c == '"' || c == '\\') line += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            appendFormat(line, "\\u%04x", c);
        } else {
            line += c;
        }
    }
    line += '"';
}

// Each field as "name":value, with the commas JSON wants between them.
class JsonVisitor {
public:
    // After the line's first field (the frame), so every field is preceded
    // by a comma until an object, pool or member opens.
    explicit JsonVisitor(std::string& line) : line(line) {}

    void field(const char* name, int value) {
        separate();
        appendInt(line, name, value);
    }
    void field(const char* name, bool value) {
        separate();
        appendBool(line, name, value);
    }
    void field(const char* name, float value) {
        separate();
        appendFloat(line, name, value);
    }
    void field(const char* name, std::string_view value) {
        separate();
        appendFormat(line, "\"%s\":", name);
        appendString(line, value);
    }
    void beginObject(const char* name) {
        separate();
        appendFormat(line, "\"%s\":{", name);
        first = true;
    }
    void endObject() {
        line += '}';
        first = false;
    }
    void beginPool(const char* name) {
        separate();
        appendFormat(line, "\"%s\":[", name);
        first = true;
    }
    void beginMember(int index) {
        // The index is written without separate(), so first must be cleared here for x to get its
        // comma. It stays false after endMember, which gives the next member its ",{".
        line += first ? "{" : ",{";
        appendInt(line, "i", index);
        first = false;
    }
    void endMember() { line += '}'; }
    void endPool() {
        line += ']';
        // An empty pool leaves first true; without this reset the next field would lose its comma.
        first = false;
    }

private:
    void separate() {
        if (!first) line += ',';
        first = false;
    }

    std::string& line;
    bool first = false;
};

void appendList(std::string& line, const char* name, const std::vector<std::string>& items) {
    appendFormat(line, ",\"%s\":[", name);
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) line += ',';
        appendString(line, items[i]);
    }
    line += ']';
}

}  // namespace

// Discards the calls collected so far, so that they do not turn up in the next line written.
void dropTracedCalls() {
    frameSounds.clear();
    frameMusic.clear();
}

void appendTraceLine(std::string& line, const SceneMain& scene, uint32_t frame,
                     std::optional<uint32_t> ticks) {
    line += '{';
    appendInt(line, "frame", frame);
    if (ticks) {
        line += ',';
        appendInt(line, "ticks", *ticks);
    }
    JsonVisitor visitor(line);
    visitState(scene, visitor);
    appendList(line, "sounds", frameSounds);
    appendList(line, "music", frameMusic);
    line += "}\n";
    // Emptied once written, so a call appears in one line only.
    frameSounds.clear();
    frameMusic.clear();
}

TraceWriter::TraceWriter(const std::string& name, const std::string& origin, bool withTicks)
    : fileName(name), origin(origin), withTicks(withTicks) {
    file = fopen(fileName.c_str(), "w");
    if (!file) fail();
    // The line is reused for every frame, so this room is taken once, up front.
    line.reserve(64 * 1024);
    frameSounds.reserve(64);
    frameMusic.reserve(8);
    // Installed last: if opening the file throws, the destructor does not run and no observer
    // would be removed.
    Vesk_setSoundObserver(collectSound);
}

TraceWriter::~TraceWriter() {
    Vesk_setSoundObserver(nullptr);
    if (file) fclose(file);
}

void TraceWriter::writeFrame(const SceneMain& scene, uint32_t frame) {
    line.clear();
    appendTraceLine(line, scene, frame,
                    withTicks ? std::optional<uint32_t>(Vesk_getTicks()) : std::nullopt);
    // Flushed per line, so the trace of a run that fails is complete up to the failure.
    if (fwrite(line.data(), 1, line.size(), file) != line.size() || fflush(file) != 0) fail();
}

// Must directly follow the failed call, before anything else can change errno.
void TraceWriter::fail() {
    throw VeskError(origin + ": " + fileName + ": " + std::strerror(errno));
}
