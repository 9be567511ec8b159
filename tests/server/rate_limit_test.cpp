// Reports allowed per client address: a burst, then a steady rate, and an
// address table that stays bounded.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "server/rate_limit.h"

using namespace scores;

TEST(RateLimit, BurstThenSteadyRatePerAddress) {
    RateLimiter limiter(60, 3);  // one a second, three at once
    const auto t0 = RateLimiter::Clock::time_point{} + std::chrono::hours(1);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.Allow("10.0.0.1", t0));
    EXPECT_FALSE(limiter.Allow("10.0.0.1", t0));
    EXPECT_TRUE(limiter.Allow("10.0.0.2", t0)) << "another address has its own bucket";
    EXPECT_FALSE(limiter.Allow("10.0.0.1", t0 + std::chrono::milliseconds(500)));
    EXPECT_TRUE(limiter.Allow("10.0.0.1", t0 + std::chrono::milliseconds(1600)));
    EXPECT_FALSE(limiter.Allow("10.0.0.1", t0 + std::chrono::milliseconds(1700)));
    RateLimiter off(0, 1);
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(off.Allow("10.0.0.1", t0));
}

TEST(RateLimit, AddressTableStaysBounded) {
    RateLimiter limiter(60, 2, 160);  // ten addresses per shard
    const auto t0 = RateLimiter::Clock::time_point{} + std::chrono::hours(1);
    // An address that has spent its burst is held back ...
    EXPECT_TRUE(limiter.Allow("10.9.9.9", t0));
    EXPECT_TRUE(limiter.Allow("10.9.9.9", t0));
    EXPECT_FALSE(limiter.Allow("10.9.9.9", t0));
    // ... until many new addresses, all at the same moment (none of them
    // idle), have overfilled the table, which then starts over: a table that
    // kept every address would still hold the first one back.
    for (int i = 0; i < 10'000; ++i) EXPECT_TRUE(limiter.Allow("10.1." + std::to_string(i), t0));
    EXPECT_TRUE(limiter.Allow("10.9.9.9", t0));
}
