/*
 * Turns the race handed to reportRace into JSON text on request. mossfalcon_race reads that race
 * through a borrowed pointer on every call, so the race must stay alive until another one, or
 * null, is reported.
 */
#include "game/race_report.h"

#include <cstdio>
#include <string>

#include "game/level.h"
#include "game/race.h"

namespace {

const Race* reported = nullptr;

// The name goes in unescaped, so split names must hold no quotes or backslashes.
std::string splitJson(const SplitGain& gain) {
    return "{\"split\":\"" + Level::splits()[gain.split].name +
           "\",\"frame\":" + std::to_string(gain.frame) +
           ",\"playTime\":" + std::to_string(gain.playTime) +
           ",\"gainMs\":" + (gain.gainMs ? std::to_string(*gain.gainMs) : "null") + "}";
}

std::string ghostJson(const GhostFrame& ghost) {
    auto whole = [](float value) {
        char text[32];
        // Nine significant digits read back to the same float.
        std::snprintf(text, sizeof text, "%.9g", value);
        return std::string(text);
    };
    auto flag = [](bool value) { return value ? "true" : "false"; };
    return "{\"x\":" + whole(ghost.shipX) + ",\"y\":" + whole(ghost.shipY) +
           ",\"alive\":" + flag(ghost.shipAlive) + ",\"shotX\":" + whole(ghost.shotX) +
           ",\"shotY\":" + whole(ghost.shotY) + ",\"shotShown\":" + flag(ghost.shotShown) + "}";
}

}  // namespace

void reportRace(const Race* race) { reported = race; }

const char* mossfalcon_race() {
    // Static, so that the returned pointer outlives the call; the next rebuild overwrites the
    // text.
    static std::string json;
    if (!reported) return "null";
    const GhostFrame* ghost = reported->ghost();
    const SplitGain* shown = reported->splitShown();
    json = "{\"frame\":" + std::to_string(reported->frame()) +
           ",\"ghost\":" + (ghost ? ghostJson(*ghost) : "null") +
           ",\"shown\":" + (shown ? splitJson(*shown) : "null") + ",\"gains\":[";
    // Empty before the first gain: none gives [], two give {...},{...}.
    const char* separator = "";
    for (const SplitGain& gain : reported->gains()) {
        json += separator + splitJson(gain);
        separator = ",";
    }
    json += "]}";
    return json.c_str();
}
