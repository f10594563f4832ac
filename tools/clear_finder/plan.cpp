#include "tools/clear_finder/plan.h"

#include <stdexcept>

namespace {

InputSnapshot keysDown(std::initializer_list<int> keys) {
    InputSnapshot input;
    for (int key : keys) input.keys.set(key);
    return input;
}

}  // namespace

void Plan::press(uint32_t frame, std::initializer_list<int> keys) {
    const InputSnapshot input = keysDown(keys);
    // The frame right after a press may press other keys: the line for it
    // then lets go of the earlier keys by not naming them.
    const bool free = pressed.empty() || frame >= nextFree() ||
                      (frame + 1 == nextFree() && (pressed.back().input.keys & input.keys).none());
    if (held || !free) {
        throw std::logic_error("Plan::press: frame " + std::to_string(frame) + " is taken");
    }
    pressed.push_back({frame, input});
}

void Plan::hold(uint32_t frame, std::initializer_list<int> keys) {
    press(frame, keys);
    held = true;
}

uint32_t Plan::nextFree() const { return pressed.empty() ? 0 : pressed.back().frame + 2; }

ReplayScript Plan::script(uint32_t seed) const {
    ReplayScript script;
    script.seed = seed;
    for (size_t i = 0; i < pressed.size(); ++i) {
        script.frames.push_back(pressed[i]);
        const bool last = i + 1 == pressed.size();
        const uint32_t release = pressed[i].frame + 1;
        if (last ? !held : pressed[i + 1].frame > release) {
            script.frames.push_back({release, InputSnapshot{}});
        }
    }
    return script;
}

std::string Plan::text(uint32_t seed, const std::vector<std::string>& comments) const {
    std::string text;
    for (const std::string& comment : comments) text += "# " + comment + "\n";
    text += "seed " + std::to_string(seed) + "\n";
    // Found by a program, not played by hand: boards rank it apart.
    text += "assisted clear_finder\n";
    for (const ReplayFrame& line : script(seed).frames) {
        text += Vesk_formatReplayLine(line.frame, line.input) + "\n";
    }
    return text;
}
