/*
 * Derives a day's seed from the secret and finds the day that a seed arriving with a run belongs
 * to. An HMAC cannot be turned back into its date, so dayFor and missedDay recompute seedOf for
 * candidate dates and compare. dateOf and startOf convert between milliseconds and date text, both
 * in UTC, so the machine's time zone moves no day's boundary.
 */
#include "board/daily_seed.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <ctime>
#include <stdexcept>

#include "board/board_key.h"

namespace {

// Rounds toward minus infinity where C++ division rounds toward zero: floorDiv(-1, 1000) is 0 - 1
// = -1, so the millisecond before 1970 falls in 1969.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// A moment (milliseconds since 1970) written in UTC by strftime's `pattern`.
std::string utc(int64_t ms, const char* pattern) {
    const std::time_t seconds = static_cast<std::time_t>(floorDiv(ms, 1000));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, pattern, &utc);
    return text;
}

}  // namespace

uint32_t DailySeed::seedOf(const std::string& date) const {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
              reinterpret_cast<const unsigned char*>(date.data()), date.size(), digest, &length) ||
        length < 4) {
        throw std::runtime_error("OpenSSL: HMAC-SHA-256 failed");
    }
    // Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would not
    // fit an int.
    return static_cast<uint32_t>(digest[0]) << 24 | static_cast<uint32_t>(digest[1]) << 16 |
           static_cast<uint32_t>(digest[2]) << 8 | static_cast<uint32_t>(digest[3]);
}

std::string DailySeed::dayFor(uint32_t seed, int64_t ms) const {
    const std::string today = dateOf(ms);
    if (seedOf(today) == seed) return today;
    const std::string yesterday = dateOf(ms - DAY_MS);
    // With a 30-minute grace, yesterday's seed still counts at 00:29:59.999 and no longer at
    // 00:30:00.000.
    if (ms < *startOf(today) + GRACE_MS && seedOf(yesterday) == seed) return yesterday;
    return "";
}

std::optional<std::string> DailySeed::missedDay(uint32_t seed, int64_t ms) const {
    for (int back = 1; back <= DAYS_RECOGNISED; ++back) {
        const std::string day = dateOf(ms - back * DAY_MS);
        // Going back from yesterday makes the first match the latest day. A day still within its
        // grace is passed over, as it is not missed yet.
        if (seedOf(day) == seed && ms >= *startOf(day) + DAY_MS + GRACE_MS) return day;
    }
    return std::nullopt;
}

std::string DailySeed::makeSecret() { return BoardKey::make() + BoardKey::make(); }

std::string DailySeed::dateOf(int64_t ms) { return utc(ms, "%Y-%m-%d"); }

std::optional<int64_t> DailySeed::startOf(const std::string& date) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
    // Checked before std::stoi, which would accept a sign or leading spaces and throw on letters.
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (date[i] < '0' || date[i] > '9') return std::nullopt;
    }
    std::tm utc{};
    utc.tm_year = std::stoi(date.substr(0, 4)) - 1900;
    utc.tm_mon = std::stoi(date.substr(5, 2)) - 1;
    utc.tm_mday = std::stoi(date.substr(8, 2));
    const std::time_t seconds = timegm(&utc);
    // timegm rolls 2026-02-30 over into March: such a date is no date.
    if (dateOf(static_cast<int64_t>(seconds) * 1000) != date) return std::nullopt;
    return static_cast<int64_t>(seconds) * 1000;
}

std::string DailySeed::isoSecond(int64_t ms) { return utc(ms, "%Y-%m-%dT%H:%M:%SZ"); }
