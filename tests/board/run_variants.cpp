#include "tests/board/run_variants.h"

#include <iterator>
#include <stdexcept>

#include "framework/replay_format.h"

namespace {

ReplayScript parse(const std::string& runFile) { return Vesk_parseReplay(runFile, "run", "test"); }

std::string format(const ReplayScript& script) {
    std::string text;
    if (script.seed) text += "seed " + std::to_string(*script.seed) + "\n";
    size_t check = 0;
    for (const ReplayFrame& line : script.frames) {
        while (check < script.checks.size() && script.checks[check].frame < line.frame) {
            text += Vesk_formatCheckLine(script.checks[check++]) + "\n";
        }
        text += Vesk_formatReplayLine(line.frame, line.input) + "\n";
    }
    for (; check < script.checks.size(); ++check) {
        text += Vesk_formatCheckLine(script.checks[check]) + "\n";
    }
    return text;
}

}  // namespace

std::string withIdleKey(const std::string& runFile, uint32_t frame, int key) {
    ReplayScript script = parse(runFile);
    auto& lines = script.frames;
    auto after = lines.begin();
    while (after != lines.end() && after->frame <= frame) ++after;
    const InputSnapshot held = after == lines.begin() ? InputSnapshot{} : std::prev(after)->input;
    InputSnapshot pressed = held;
    pressed.keys.set(key);
    const bool nextIsLater = after == lines.end() || after->frame > frame + 1;
    if (after != lines.begin() && std::prev(after)->frame == frame) {
        std::prev(after)->input = pressed;
    } else {
        after = lines.insert(after, ReplayFrame{frame, pressed}) + 1;
    }
    if (nextIsLater) lines.insert(after, ReplayFrame{frame + 1, held});
    return format(script);
}

std::string withLinesMoved(const std::string& runFile, size_t line, size_t count, uint32_t by) {
    ReplayScript script = parse(runFile);
    if (line + count > script.frames.size()) throw std::out_of_range("no such frame line");
    for (size_t i = line; i < line + count; ++i) script.frames[i].frame += by;
    return format(script);
}

bool lineHoldsKey(const std::string& runFile, size_t line, int key) {
    return parse(runFile).frames.at(line).input.keys.test(key);
}

uint32_t frameOfLine(const std::string& runFile, size_t line) {
    return parse(runFile).frames.at(line).frame;
}
