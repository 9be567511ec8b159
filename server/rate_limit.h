// Reports allowed per client address: a token bucket each, refilled at a
// steady rate up to a burst. The table of addresses is bounded: when it is
// full, buckets that have refilled completely (idle clients) are dropped, and
// if that frees nothing the table starts over.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace scores {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    // perMinute 0 lets everything through.
    RateLimiter(double perMinute, int burst, std::size_t maxAddresses = 100'000);

    bool Allow(const std::string &address, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens;
        Clock::time_point last;
    };
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, Bucket> buckets;
    };

    double Refill(const Bucket &b, Clock::time_point now) const;

    const double perSecond_;
    const double burst_;
    const std::size_t maxPerShard_;
    std::array<Shard, 16> shards_;
};

}  // namespace scores
