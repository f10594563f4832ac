#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "board/board_query.h"
#include "board/store.h"

// How the API writes what the store keeps, in one place for every route.
class BoardJson {
public:
    // {"id", "name", "time", "ms", "frames", "submitted"}
    static nlohmann::json entry(const StoredRun& run);
    // {"category": "daily", "date": "2026-12-18"}, or {"category": "open"}
    static nlohmann::json category(const Category& category);
    // The run's categories this board serves, each with its rank.
    static nlohmann::json placings(const std::vector<Placing>& placings, const BoardQuery& served);
    static nlohmann::json categories(const StoredRun& run, const BoardQuery& served);
    // "on the board", "pending", "rejected" or "off the board".
    static std::string status(const StoredRun& run);
};
