#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The daily challenge's seed: one for each UTC day, the same for every
// player and for every board process on one database, and known to nobody
// before its day. It is HMAC-SHA-256 of the date ("2026-12-18") keyed with
// the board's secret (its text, as kept), the first 32 bits big-endian.
class DailySeed {
public:
    // A game begun before midnight may end after it.
    static constexpr int64_t GRACE_MS = 30 * 60 * 1000;
    static constexpr int64_t DAY_MS = 24 * 60 * 60 * 1000;
    // How far back a run on a past day's seed is recognised, to say which
    // day it missed.
    static constexpr int DAYS_RECOGNISED = 366;
    // Where the board keeps its secret: made at its first start.
    static constexpr const char* SECRET_SETTING = "daily_secret";

    explicit DailySeed(std::string secret) : secret(std::move(secret)) {}

    uint32_t seedOf(const std::string& date) const;
    // The day a run of `seed` that arrives at `ms` counts for: that day's
    // own, or the day before's within its grace; empty for none.
    std::string dayFor(uint32_t seed, int64_t ms) const;
    // The latest earlier day whose seed `seed` is and whose grace had ended
    // at `ms`: the day a run came too late for.
    std::optional<std::string> missedDay(uint32_t seed, int64_t ms) const;

    // 256 bits from the operating system's generator, as hex.
    static std::string makeSecret();

    // The UTC date of a moment (milliseconds since 1970).
    static std::string dateOf(int64_t ms);
    // A date's first millisecond; nothing for text that is not a real date
    // written "YYYY-MM-DD".
    static std::optional<int64_t> startOf(const std::string& date);
    // "2026-12-18T00:00:00Z" for a moment on a whole second.
    static std::string isoSecond(int64_t ms);

private:
    std::string secret;
};
