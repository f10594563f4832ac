#include "board/rate_limit.h"

#include <gtest/gtest.h>

#include <vector>

// The limiter on a clock of the test's own: its count and the length of its
// window, which a test of the whole board cannot wait out.

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

struct Attempt {
    milliseconds at;  // since the first
    const char* address;
    int wait;  // 0: let through; else the whole seconds said, worked out by hand
};

// 3 a minute: the bucket holds 3 and gains one every 20 s.
TEST(RateLimit, LetsACountThroughPerWindowAndSaysTheWaitToTheSecond) {
    RateLimit limit(3);
    const RateLimit::Clock::time_point start{};
    const std::vector<Attempt> attempts = {
        {milliseconds(0), "127.0.0.2", 0},
        {milliseconds(0), "127.0.0.2", 0},
        {milliseconds(0), "127.0.0.2", 0},
        {milliseconds(0), "127.0.0.2", 20},     // empty: a whole token is 20 s away
        {milliseconds(0), "127.0.0.3", 0},      // another address has its own bucket
        {milliseconds(5000), "127.0.0.2", 15},  // a quarter token back
        {milliseconds(19999), "127.0.0.2", 1},  // not yet a whole one
        {milliseconds(20000), "127.0.0.2", 0},  // one back, and taken
        {milliseconds(20000), "127.0.0.2", 20},
        {milliseconds(80000), "127.0.0.2", 0},  // a minute on: full again, 3 in all
        {milliseconds(80000), "127.0.0.2", 0},
        {milliseconds(80000), "127.0.0.2", 0},
        {milliseconds(80000), "127.0.0.2", 20},
        {milliseconds(600000), "127.0.0.2", 0},  // a long pause fills no more than 3
        {milliseconds(600000), "127.0.0.2", 0},
        {milliseconds(600000), "127.0.0.2", 0},
        {milliseconds(600000), "127.0.0.2", 20},
    };
    for (const Attempt& attempt : attempts) {
        EXPECT_EQ(limit.secondsToWait(attempt.address, start + attempt.at), attempt.wait)
            << attempt.address << " at " << attempt.at.count() << " ms";
    }
}

TEST(RateLimit, ZeroMeansNoLimit) {
    RateLimit limit(0);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(limit.secondsToWait("127.0.0.2"), 0);
}

}  // namespace
