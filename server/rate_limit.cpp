/*
 * Decides per client address whether one more request fits. Each address owns a token bucket in
 * one of 16 mutex-guarded shards, picked by hashing the address, so addresses in different shards
 * never contend. Allow refills a bucket from the time elapsed since its last use and then spends
 * one token.
 */
#include "server/rate_limit.h"

#include <algorithm>
#include <functional>

namespace scores {

RateLimiter::RateLimiter(double perMinute, int burst, std::size_t maxAddresses)
    : perSecond_(perMinute / 60.0),
      burst_(std::max(1, burst)),
      maxPerShard_(std::max<std::size_t>(1, maxAddresses / 16)) {}

double RateLimiter::Refill(const Bucket &b, Clock::time_point now) const {
    const double seconds = std::chrono::duration<double>(now - b.last).count();
    return std::min(burst_, b.tokens + std::max(0.0, seconds) * perSecond_);
}

bool RateLimiter::Allow(const std::string &address, Clock::time_point now) {
    if (perSecond_ <= 0) return true;
    Shard &shard = shards_[std::hash<std::string>{}(address) % shards_.size()];
    std::lock_guard<std::mutex> lock(shard.mutex);
    auto it = shard.buckets.find(address);
    if (it == shard.buckets.end()) {
        if (shard.buckets.size() >= maxPerShard_) {
            std::erase_if(shard.buckets, [&](const auto &entry) { return Refill(entry.second, now) >= burst_; });
            if (shard.buckets.size() >= maxPerShard_) shard.buckets.clear();
        }
        it = shard.buckets.emplace(address, Bucket{burst_, now}).first;
    }
    Bucket &b = it->second;
    b.tokens = Refill(b, now);
    b.last = now;
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

}  // namespace scores
