#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

// Submissions allowed per client address: a bucket of `perMinute` that
// fills again at that rate. Kept in this process's memory: boards behind
// one balancer each count their own share.
class RateLimit {
public:
    using Clock = std::chrono::steady_clock;

    explicit RateLimit(int perMinute) : perMinute(perMinute) {}

    // Zero when a submission from `address` may go ahead now (and counts it);
    // otherwise the whole seconds to wait before the next one will.
    int secondsToWait(const std::string& address, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens = 0;
        Clock::time_point filled;
    };

    const int perMinute;  // 0: no limit
    std::mutex mutex;
    std::unordered_map<std::string, Bucket> buckets;
    Clock::time_point lastSweep;
};
