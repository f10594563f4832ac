#include "game/split_timer.h"

#include <string>

#include "game/play_time.h"
#include "game/scene_main.h"

SplitTimer::SplitTimer() : table(Level::splits()) { reset(); }

void SplitTimer::reset() {
    played.assign(1, {});
    // A game reaches each split once: room for all of them, so that a frame
    // allocates nothing.
    played.back().reserve(table.size());
    lastClock = 0;
}

void SplitTimer::afterLogic(uint32_t frame, const SceneMain& scene,
                            const std::optional<GameOutcome>& ended) {
    std::vector<SplitTime>& game = played.back();
    // Only a clock that moved in this frame's logic passes a split: after
    // an end the clock stands where it was until the next game starts it at
    // 0. The splits come in timetable order, as the clock passes them.
    if (Level::time != lastClock) {
        while (game.size() < table.size() && !table[game.size()].isClear &&
               Level::time > table[game.size()].clockPast) {
            game.push_back({static_cast<int>(game.size()), frame, scene.playTime});
        }
    }
    lastClock = Level::time;
    if (!ended) return;
    if (ended->result == "GAME CLEAR") {
        game.push_back({static_cast<int>(table.size()) - 1, frame, ended->playTime});
    }
    played.emplace_back().reserve(table.size());
}

std::string SplitTimer::lines(const std::vector<SplitTime>& splits, const std::string& indent) {
    const std::vector<StageSplit>& table = Level::splits();
    std::string text;
    for (const SplitTime& split : splits) {
        text += indent + table[split.split].name + "  " +
                PlayTime::of(split.playTime).text().data() + "  frame " +
                std::to_string(split.frame) + "\n";
    }
    return text;
}

// The names are the table's own words, which need no escaping.
std::string SplitTimer::json(const std::vector<SplitTime>& splits) {
    const std::vector<StageSplit>& table = Level::splits();
    std::string text = "[";
    for (const SplitTime& split : splits) {
        const PlayTime time = PlayTime::of(split.playTime);
        if (text.size() > 1) text += ",";
        text += "{\"split\":\"" + table[split.split].name + "\",\"time\":\"" + time.text().data() +
                "\",\"ms\":" + std::to_string(time.totalMs()) +
                ",\"playTime\":" + std::to_string(split.playTime) +
                ",\"frame\":" + std::to_string(split.frame) + "}";
    }
    return text + "]";
}
