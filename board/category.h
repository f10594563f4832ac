#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One of the boards a board program ranks runs on. A run is on every
// category its seed, its file's header and the day it came on qualify it
// for; each ranks each name's best run there.
struct Category {
    enum class Kind {
        Open,      // any seed: the seed's luck counts
        Assisted,  // runs whose file says a tool made them, and only those
        Seed,      // one fixed seed the operator names
        Daily,     // the day's seed, for runs that came that day or within its grace
    };
    Kind kind = Kind::Open;
    uint32_t seed = 0;  // Seed's
    std::string date;   // Daily's, "2026-12-18"

    // What the store keeps: "open", "assisted", "seed-7", "daily-2026-12-18".
    std::string key() const;
    // What the API says: "open", "assisted", "seed-7", "daily".
    std::string name() const;
    bool operator==(const Category&) const = default;

    // The API's word back (the date apart); nothing for a word it does not know.
    static std::optional<Category> named(const std::string& name);
    // The categories of a run of `seed`, made with the tool `assisted`
    // (empty: by hand), counted for the day `daily` (empty: for none).
    static std::vector<Category> of(uint32_t seed, const std::string& assisted,
                                    const std::string& daily);
};
