#include "board/board_json.h"

#include <cstdio>
#include <ctime>

using nlohmann::json;

json BoardJson::entry(const StoredRun& run) {
    return {{"id", run.id}, {"name", run.name},     {"time", run.time},
            {"ms", run.ms}, {"frames", run.frames}, {"submitted", isoTime(run.submitted)}};
}

json BoardJson::category(const Category& category) {
    json line{{"category", category.name()}};
    if (category.kind == Category::Kind::Daily) line["date"] = category.date;
    return line;
}

json BoardJson::placings(const std::vector<Placing>& placings, const BoardQuery& served) {
    json list = json::array();
    for (const Placing& placing : placings) {
        if (!served.serves(placing.category)) continue;
        json line = category(placing.category);
        line["rank"] = placing.rank;
        list.push_back(line);
    }
    return list;
}

json BoardJson::categories(const StoredRun& run, const BoardQuery& served) {
    json list = json::array();
    for (const Category& one : run.categories()) {
        if (served.serves(one)) list.push_back(category(one));
    }
    return list;
}

std::string BoardJson::status(const StoredRun& run) {
    if (run.review == StoredRun::REJECTED) return "rejected";
    if (!run.offBoard.empty()) return "off the board";
    if (run.review == StoredRun::PENDING) return "pending";
    return "on the board";
}

std::string BoardJson::isoTime(int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + length, sizeof text - length, ".%03dZ", static_cast<int>(ms % 1000));
    return text;
}
