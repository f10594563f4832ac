/*
 * Turns kept runs, categories and placings into the API's JSON. Both list functions build on
 * category() and pass each category through served.serves(), so one this board does not serve is
 * left out and the list may be an empty array.
 */
#include "board/board_json.h"

#include "board/board_log.h"

using nlohmann::json;

json BoardJson::entry(const StoredRun& run) {
    return {{"id", run.id},         {"name", run.name},
            {"time", run.time},     {"ms", run.ms},
            {"frames", run.frames}, {"submitted", BoardLog::isoTime(run.submitted)}};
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
        // The rank is copied from the placing, not counted again after the filter.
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
    // The first match wins: a rejected run that is also off the board reads "rejected".
    if (run.review == StoredRun::REJECTED) return "rejected";
    if (!run.offBoard.empty()) return "off the board";
    if (run.review == StoredRun::PENDING) return "pending";
    return "on the board";
}
