/*
 * Keeps each game type's table as a vector of sorted blocks behind one shared mutex. Build sorts
 * and chunks whole tables apart from the live ones, Reset swaps them in, and Raise moves one entry
 * under the exclusive lock. The readers turn a place or a key into a block and an offset under the
 * shared lock. Every lookup relies on the blocks being in Before order end to end, so each block's
 * last entry ranks before the next block's first. sizes_ mirrors each table's entry count, so Size
 * needs no walk over the blocks.
 */
#include "server/ranking.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace scores {
namespace {

// Compares score, time and ID but not events, so an entry found by its position is confirmed to be
// the same row.
bool SameEntry(const Ranking::Entry &a, const Ranking::Entry &b) {
    return a.score == b.score && a.achieved == b.achieved && a.id == b.id;
}

// The table of a game type; a type out of range reads as an empty table.
bool TypeIndex(int gameType, std::size_t &index) {
    if (gameType < 1 || gameType > kGameTypes) return false;
    index = static_cast<std::size_t>(gameType - 1);
    return true;
}

}  // namespace

bool Ranking::MakeEntry(const std::string &id, std::int64_t score, std::int64_t achieved, std::int64_t events,
                        Entry &entry) {
    // The ID fills the array exactly, with no terminator, so an ID of another length is refused
    // rather than padded or cut.
    if (id.size() != kIdLength) return false;
    entry.score = score;
    entry.achieved = achieved;
    entry.events = events;
    std::memcpy(entry.id.data(), id.data(), kIdLength);
    return true;
}

Ranked Ranking::ToRanked(const Entry &entry) {
    return Ranked{std::string(entry.id.data(), entry.id.size()), "", entry.score, entry.events, entry.achieved};
}

bool Ranking::Before(const Entry &a, const Entry &b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.achieved != b.achieved) return a.achieved < b.achieved;
    // memcmp compares the bytes as unsigned. Two entries compare equal only when score, time and
    // ID all match.
    return std::memcmp(a.id.data(), b.id.data(), kIdLength) < 0;
}

Ranking::Built Ranking::Build(std::array<std::vector<Entry>, kGameTypes> entries) {
    Built built;
    for (std::size_t t = 0; t < entries.size(); ++t) {
        auto &list = entries[t];
        std::sort(list.begin(), list.end(), Before);
        // Every block holds exactly kBlock entries except the last: 600 entries give blocks of
        // 256, 256 and 88.
        for (std::size_t i = 0; i < list.size(); i += kBlock) {
            const std::size_t end = std::min(list.size(), i + kBlock);
            built.blocks_[t].emplace_back(list.begin() + static_cast<std::ptrdiff_t>(i),
                                          list.begin() + static_cast<std::ptrdiff_t>(end));
        }
        list = {};  // the blocks hold them now; only one copy at a time
    }
    return built;
}

std::vector<Ranking::Entry> Ranking::Built::First(int gameType, std::int64_t limit) const {
    std::size_t t = 0;
    return TypeIndex(gameType, t) ? Slice(blocks_[t], 0, limit) : std::vector<Entry>{};
}

// The sizes are summed before the lock is taken, so the lock is held only for the swap.
void Ranking::Reset(Built built) {
    std::array<std::int64_t, kGameTypes> sizes{};
    for (std::size_t t = 0; t < sizes.size(); ++t) {
        for (const auto &block : built.blocks_[t]) sizes[t] += static_cast<std::int64_t>(block.size());
    }
    {
        std::unique_lock<std::shared_mutex> lock(mutex_);
        std::swap(blocks_, built.blocks_);
        sizes_ = sizes;
    }
    // The old tables are freed here, after the lock: readers do not wait
    // for that.
}

std::size_t Ranking::BlockFor(const Blocks &blocks, const Entry &key) {
    // Returns the first block whose last entry does not rank before `key`, or blocks.size() when
    // `key` ranks after every block. b.back() needs every block to be non-empty.
    const auto it = std::partition_point(blocks.begin(), blocks.end(),
                                         [&](const std::vector<Entry> &b) { return Before(b.back(), key); });
    return static_cast<std::size_t>(it - blocks.begin());
}

void Ranking::Raise(int gameType, const Entry *from, const Entry &to) {
    std::size_t t = 0;
    if (!TypeIndex(gameType, t)) return;
    std::unique_lock<std::shared_mutex> lock(mutex_);
    Blocks &blocks = blocks_[t];
    if (from) {
        // The old best is found through its block and a binary search, and it is removed only if
        // that exact entry is there.
        const std::size_t b = BlockFor(blocks, *from);
        if (b < blocks.size()) {
            auto &block = blocks[b];
            const auto it = std::lower_bound(block.begin(), block.end(), *from, Before);
            if (it != block.end() && SameEntry(*it, *from)) {
                block.erase(it);
                --sizes_[t];
                if (block.empty()) {
                    // An empty block is dropped because BlockFor reads each block's last entry.
                    blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(b));
                } else if (block.size() < kBlock / 4 && b + 1 < blocks.size() &&
                           block.size() + blocks[b + 1].size() <= 2 * kBlock) {
                    // Blocks emptied by players moving up are merged, so
                    // counting blocks stays cheap.
                    block.insert(block.end(), blocks[b + 1].begin(), blocks[b + 1].end());
                    blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(b + 1));
                }
            }
        }
    }
    ++sizes_[t];
    if (blocks.empty()) {
        blocks.push_back({to});
        return;
    }
    // A key that ranks after every block's last entry goes into the last block, at its end.
    const std::size_t b = std::min(BlockFor(blocks, to), blocks.size() - 1);
    auto &block = blocks[b];
    // Room for a quarter more at a time, not twice as much: nearly every
    // block takes in entries, and a doubled one would sit half empty.
    if (block.size() == block.capacity()) block.reserve(block.size() + block.size() / 4 + 1);
    block.insert(std::lower_bound(block.begin(), block.end(), to, Before), to);
    // At 513 entries the block splits: the first 256 stay and the other 257 become a new block
    // right after it.
    if (block.size() > 2 * kBlock) {
        std::vector<Entry> upper(block.begin() + static_cast<std::ptrdiff_t>(kBlock), block.end());
        // The lower half gives back the room it grew into, which would
        // otherwise sit empty until it fills up again.
        block.resize(kBlock);
        block.shrink_to_fit();
        blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(b + 1), std::move(upper));
    }
}

std::int64_t Ranking::Size(int gameType) const {
    std::size_t t = 0;
    if (!TypeIndex(gameType, t)) return 0;
    std::shared_lock<std::shared_mutex> lock(mutex_);
    return sizes_[t];
}

std::int64_t Ranking::Position(const Blocks &blocks, const Entry &key) {
    const std::size_t b = BlockFor(blocks, key);
    std::int64_t position = 0;
    for (std::size_t i = 0; i < b; ++i) position += static_cast<std::int64_t>(blocks[i].size());
    if (b < blocks.size())
        position += std::lower_bound(blocks[b].begin(), blocks[b].end(), key, Before) - blocks[b].begin();
    return position;
}

std::vector<Ranking::Entry> Ranking::Slice(const Blocks &blocks, std::int64_t position, std::int64_t limit) {
    std::vector<Entry> out;
    if (position < 0 || limit <= 0) return out;
    std::size_t b = 0;
    // Whole blocks are skipped: position 300 over blocks of 256 lands at index 44 of the second
    // block. A position past the end yields an empty result.
    while (b < blocks.size() && position >= static_cast<std::int64_t>(blocks[b].size())) {
        position -= static_cast<std::int64_t>(blocks[b].size());
        ++b;
    }
    for (auto i = static_cast<std::size_t>(position); b < blocks.size(); ++b, i = 0) {
        for (; i < blocks[b].size(); ++i) {
            if (static_cast<std::int64_t>(out.size()) >= limit) return out;
            out.push_back(blocks[b][i]);
        }
    }
    return out;
}

std::vector<Ranking::Entry> Ranking::Range(int gameType, std::int64_t offset, std::int64_t limit) const {
    std::size_t t = 0;
    if (!TypeIndex(gameType, t)) return {};
    std::shared_lock<std::shared_mutex> lock(mutex_);
    return Slice(blocks_[t], offset, limit);
}

std::vector<Ranking::Entry> Ranking::From(int gameType, std::int64_t score, std::int64_t achieved,
                                          std::int64_t limit) const {
    std::size_t t = 0;
    if (!TypeIndex(gameType, t)) return {};
    Entry key;
    key.score = score;
    key.achieved = achieved;  // and the smallest ID: every entry with that score and time follows it
    std::shared_lock<std::shared_mutex> lock(mutex_);
    // The position is found under the same lock as the slice, so no Raise can shift entries in
    // between.
    return Slice(blocks_[t], Position(blocks_[t], key), limit);
}

std::int64_t Ranking::CountBefore(int gameType, const Entry &key) const {
    std::size_t t = 0;
    if (!TypeIndex(gameType, t)) return 0;
    std::shared_lock<std::shared_mutex> lock(mutex_);
    return Position(blocks_[t], key);
}

void Ranking::Around(int gameType, const Entry &key, int count, std::vector<Entry> &above,
                     std::vector<Entry> &below) const {
    above.clear();
    below.clear();
    std::size_t t = 0;
    if (!TypeIndex(gameType, t) || count <= 0) return;
    std::shared_lock<std::shared_mutex> lock(mutex_);
    const Blocks &blocks = blocks_[t];
    const std::int64_t at = Position(blocks, key);
    // With count 3 and the key at place 1 (at = 1), first is 0 and only one entry goes above.
    const std::int64_t first = std::max<std::int64_t>(0, at - count);
    above = Slice(blocks, first, at - first);
    // Slice returns entries in ranking order; reversing them puts the nearest first.
    std::reverse(above.begin(), above.end());
    // One extra entry is taken because the key itself may sit at `at`. It is dropped if so;
    // otherwise the surplus last entry is trimmed.
    below = Slice(blocks, at, count + 1);
    if (!below.empty() && SameEntry(below.front(), key)) {
        below.erase(below.begin());
    } else if (static_cast<int>(below.size()) > count) {
        below.pop_back();
    }
}

}  // namespace scores
