/*
 * Turns a request's category and date into a board served here or a refusal in words, with served
 * and serves drawing on the same seed list, so that the tabs, the refusals and the check agree.
 */
#include "board/board_query.h"

#include <algorithm>

#include "board/daily_seed.h"

BoardQuery::Read BoardQuery::read(const std::optional<std::string>& category,
                                  const std::optional<std::string>& date,
                                  const std::string& today) const {
    std::optional<Category> asked = category ? Category::named(*category) : Category{};
    if (!asked || !serves(*asked)) {
        std::string known;
        for (const Category& one : served(today)) known += (known.empty() ? "" : ", ") + one.name();
        return {std::nullopt, "category must be one of " + known};
    }
    if (asked->kind != Category::Kind::Daily) {
        // Refused rather than ignored, so that nobody takes an undated board for one day's.
        if (date) return {std::nullopt, "date is only for the daily category"};
        return {asked, ""};
    }
    asked->date = date.value_or(today);
    const auto start = DailySeed::startOf(asked->date);
    if (!start) return {std::nullopt, "date must be a day written YYYY-MM-DD"};
    // Days are compared by their starts, so today itself passes.
    if (*start > *DailySeed::startOf(today)) {
        return {std::nullopt, "date must not be after today, " + today};
    }
    return {asked, ""};
}

std::vector<Category> BoardQuery::served(const std::string& today) const {
    std::vector<Category> categories = {{Category::Kind::Daily, 0, today}};
    for (uint32_t seed : seedBoards) categories.push_back({Category::Kind::Seed, seed, ""});
    // A category left at its defaults is the open one, which read also falls back on.
    categories.push_back({});
    categories.push_back({Category::Kind::Assisted, 0, ""});
    return categories;
}

bool BoardQuery::serves(const Category& category) const {
    // Only a seed can be unserved; the other kinds have a board whatever the settings.
    return category.kind != Category::Kind::Seed ||
           std::find(seedBoards.begin(), seedBoards.end(), category.seed) != seedBoards.end();
}
