#include "game/trace_writer.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "framework/error.h"
#include "framework/frame.h"
#include "framework/sound.h"
#include "game/scene_main.h"
#include "game/level.h"
#include "game/pools.h"

namespace {

// The sounds and music calls of the frame being traced, in order.
std::vector<std::string> frameSounds;
std::vector<std::string> frameMusic;

void collectSound(bool music, std::string_view what) {
    (music ? frameMusic : frameSounds).emplace_back(what);
}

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

// The alive members of a pool in index order, each as {"i":..,fields}.
template <class T, class Fields>
void appendPool(std::string& line, const char* name, TokenManager<T>& pool, Fields fields) {
    appendFormat(line, ",\"%s\":[", name);
    bool first = true;
    int index = 0;
    for (T& member : pool.getArray()) {
        if (member.alive) {
            line += first ? "{" : ",{";
            first = false;
            appendInt(line, "i", index);
            line += ',';
            appendFloat(line, "x", member.x);
            line += ',';
            appendFloat(line, "y", member.y);
            fields(member);
            line += '}';
        }
        ++index;
    }
    line += ']';
}

void appendList(std::string& line, const char* name, const std::vector<std::string>& items) {
    appendFormat(line, ",\"%s\":[", name);
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) line += ',';
        appendString(line, items[i]);
    }
    line += ']';
}

}  // namespace

void appendTraceLine(std::string& line, const SceneMain& scene, uint32_t frame,
                     std::optional<uint32_t> ticks) {
    line += '{';
    appendInt(line, "frame", frame);
    if (ticks) {
        line += ',';
        appendInt(line, "ticks", *ticks);
    }
    line += ',';
    appendInt(line, "state", scene.state);
    line += ',';
    appendInt(line, "counter", scene.counter);
    line += ',';
    appendInt(line, "playTime", scene.playTime);
    line += ',';
    appendInt(line, "cover", scene.back.cover);
    line += ",\"level\":{";
    appendInt(line, "time", Level::time);
    line += ',';
    appendBool(line, "waiting", Level::waiting);
    line += ',';
    appendBool(line, "bossDestroyed", Level::bossDestroyed);
    line += ",\"remaining\":";
    appendString(line, Level::remaining);
    line += "},\"player\":{";
    appendFloat(line, "x", scene.player.x);
    line += ',';
    appendFloat(line, "y", scene.player.y);
    line += ',';
    appendBool(line, "alive", scene.player.alive);
    line += '}';
    appendPool(line, "shots", *shots, [&](Shot& shot) {
        line += ',';
        appendInt(line, "life", shot.life);
    });
    appendPool(line, "reflections", *reflections, [](Reflection&) {});
    appendPool(line, "bullets", *bullets, [&](Bullet& bullet) {
        line += ',';
        appendFloat(line, "angle", bullet.angle);
        line += ',';
        appendInt(line, "period", bullet.period);
        line += ',';
        appendInt(line, "stepCount", bullet.stepCount);
    });
    appendPool(line, "enemies", *enemies, [&](Enemy& enemy) {
        line += ',';
        appendInt(line, "kind", enemy.kind);
        line += ',';
        appendInt(line, "age", enemy.age);
    });
    appendPool(line, "particles", *particles, [&](Particle& particle) {
        line += ',';
        appendInt(line, "life", particle.life);
    });
    appendList(line, "sounds", frameSounds);
    appendList(line, "music", frameMusic);
    line += "}\n";
    frameSounds.clear();
    frameMusic.clear();
}

TraceWriter::TraceWriter(const std::string& name, const std::string& origin, bool withTicks)
    : fileName(name), origin(origin), withTicks(withTicks) {
    file = fopen(fileName.c_str(), "w");
    if (!file) fail();
    line.reserve(64 * 1024);
    frameSounds.reserve(64);
    frameMusic.reserve(8);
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

void TraceWriter::fail() {
    throw VeskError(origin + ": " + fileName + ": " + std::strerror(errno));
}
