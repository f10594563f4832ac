/*
 * Works out which boards a run counts for, and turns a board into its words and back. key() and
 * name() differ only for Daily, whose key carries the date. named() undoes name(), so a Daily from
 * it has an empty date, to be filled in before key() can tell one day from another.
 */
#include "board/category.h"

#include <charconv>

namespace {

constexpr const char* SEED_PREFIX = "seed-";

}  // namespace

std::string Category::key() const {
    if (kind == Kind::Daily) return "daily-" + date;
    return name();
}

std::string Category::name() const {
    switch (kind) {
        case Kind::Open:
            return "open";
        case Kind::Assisted:
            return "assisted";
        case Kind::Seed:
            return SEED_PREFIX + std::to_string(seed);
        case Kind::Daily:
            return "daily";
    }
    return "open";
}

std::optional<Category> Category::named(const std::string& name) {
    if (name == "open") return Category{};
    if (name == "assisted") return Category{Kind::Assisted, 0, ""};
    if (name == "daily") return Category{Kind::Daily, 0, ""};
    const std::string prefix = SEED_PREFIX;
    // `<=` also refuses a bare "seed-", so a character is there for `*first` below.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
        return std::nullopt;
    }
    // Digits only, as the key writes them: "seed-07" or "seed-+7" is no board.
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    if (*first < '0' || *first > '9' || (*first == '0' && last - first > 1)) return std::nullopt;
    uint32_t seed = 0;
    const auto [end, error] = std::from_chars(first, last, seed);
    // A number above 4294967295 sets `error`; "seed-7x" stops at the x, short of `last`.
    if (error != std::errc() || end != last) return std::nullopt;
    return Category{Kind::Seed, seed, ""};
}

std::vector<Category> Category::of(uint32_t seed, const std::string& assisted,
                                   const std::string& daily) {
    // A run made by a tool races only other such runs.
    if (!assisted.empty()) return {Category{Kind::Assisted, 0, ""}};
    // Seed 7 by hand for "2026-12-18" gives daily-2026-12-18, seed-7 and open, in that order.
    std::vector<Category> categories;
    if (!daily.empty()) categories.push_back({Kind::Daily, 0, daily});
    categories.push_back({Kind::Seed, seed, ""});
    categories.push_back({});
    return categories;
}
