/*
 * Answers whether an address may submit now, with token buckets that no timer refills: each call
 * credits the time since that address last asked. The mutex covers the table and the sweep time
 * together.
 */
#include "board/rate_limit.h"

#include <algorithm>
#include <cmath>

int RateLimit::secondsToWait(const std::string& address, Clock::time_point now) {
    if (perMinute <= 0) return 0;
    const double perSecond = perMinute / 60.0;
    std::lock_guard lock(mutex);
    // Full buckets say nothing: forget them now and then, so that many
    // addresses cannot grow the table without end.
    if (now - lastSweep > std::chrono::minutes(1)) {
        std::erase_if(buckets, [&](const auto& entry) {
            const double seconds = std::chrono::duration<double>(now - entry.second.filled).count();
            return entry.second.tokens + seconds * perSecond >= perMinute;
        });
        lastSweep = now;
    }
    auto [at, added] = buckets.try_emplace(address, Bucket{static_cast<double>(perMinute), now});
    Bucket& bucket = at->second;
    if (!added) {
        const double seconds = std::chrono::duration<double>(now - bucket.filled).count();
        bucket.tokens = std::min<double>(perMinute, bucket.tokens + seconds * perSecond);
        bucket.filled = now;
    }
    if (bucket.tokens >= 1) {
        bucket.tokens -= 1;
        return 0;
    }
    // With 6 a minute and 0.5 tokens left, (1 - 0.5) / 0.1 gives 5 seconds. A refusal takes no
    // token, so asking early does not lengthen the wait.
    return std::max(1, static_cast<int>(std::ceil((1 - bucket.tokens) / perSecond)));
}
