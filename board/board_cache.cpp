/*
 * Serves board pages from a map keyed by category, limit and offset, and asks the store when the
 * kept page is missing or too old.
 */
#include "board/board_cache.h"

BoardPage BoardCache::page(const Category& category, int limit, int offset) {
    // Taken before the store is read, so the time a slow read takes counts towards the page's age.
    const auto now = Clock::now();
    const auto key = std::make_tuple(category.key(), limit, offset);
    {
        std::lock_guard lock(mutex);
        const auto kept = pages.find(key);
        if (kept != pages.end() && now - kept->second.read < maxAge) return kept->second.page;
    }
    // Read outside the lock: a slow database holds up no cached page.
    BoardPage fresh = store.board(category, limit, offset);
    std::lock_guard lock(mutex);
    if (pages.size() >= MOST_PAGES) pages.clear();
    pages[key] = Kept{now, fresh};
    return fresh;
}

void BoardCache::forget() {
    std::lock_guard lock(mutex);
    pages.clear();
}
