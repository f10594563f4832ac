#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "board/store.h"

// Pages of the board as the store last gave them, each for at most maxAge:
// a board read by many clients at once asks the database for a page about
// once in that time. What this process keeps is seen at once (it forgets
// every page); what other processes on the same database keep, or the
// moderation commands change, within maxAge.
class BoardCache {
public:
    using Clock = std::chrono::steady_clock;

    BoardCache(Store& store, std::chrono::milliseconds maxAge) : store(store), maxAge(maxAge) {}

    BoardPage page(const Category& category, int limit, int offset);
    void forget();

private:
    // Pages asked for at odd offsets are kept too, but never more than this:
    // past it the cache starts again.
    static constexpr size_t MOST_PAGES = 256;

    struct Kept {
        Clock::time_point read;
        BoardPage page;
    };

    Store& store;
    const std::chrono::milliseconds maxAge;
    std::mutex mutex;
    std::map<std::tuple<std::string, int, int>, Kept> pages;
};
