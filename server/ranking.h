// Every player's best in every game type, in the tables' order, kept in
// memory by the SQLite store: the places of players, the pages of the JSON
// API far down a table and the rows around a player, without an index in
// the file. An index kept in the file is written again (one more random page
// per game type) with every new best, which halved the reports a second the
// store could take; in memory an entry costs about 60 bytes (48 and its
// share of its block's spare room), and a new best a few microseconds.
//
// Each table is a list of sorted blocks of at most 2 * kBlock entries: a new
// best moves one entry out of one block and into another, a place is the
// sizes of the blocks before it plus a position in one, so no operation
// touches more than a block's worth of entries besides counting blocks.
// Safe to read from many threads while one thread writes.
#pragma once

#include <array>
#include <cstdint>
#include <shared_mutex>
#include <string>
#include <vector>

#include "server/report.h"
#include "server/store.h"

namespace scores {

class Ranking {
public:
    struct Entry {
        std::int64_t score = 0;
        std::int64_t achieved = 0;  // when the score was reached: the first tie-break
        std::int64_t events = 0;
        std::array<char, kIdLength> id{};  // the last tie-break, compared byte by byte
    };

    // False for an ID that no report can carry (of another length): only an
    // edit of the file from outside writes one, which --check reports; such a
    // row is left out of places and pages.
    static bool MakeEntry(const std::string &id, std::int64_t score, std::int64_t achieved, std::int64_t events,
                          Entry &entry);
    static Ranked ToRanked(const Entry &entry);
    // Score descending, then whoever reached it first, then by ID.
    static bool Before(const Entry &a, const Entry &b);

    // Every table, built from entries in any order. Built apart (on a thread
    // of its own, it sorts) and then put in place at once with Reset.
    class Built {
    public:
        // The best `limit` of one table.
        std::vector<Entry> First(int gameType, std::int64_t limit) const;

    private:
        friend class Ranking;
        std::array<std::vector<std::vector<Entry>>, kGameTypes> blocks_;
    };
    static Built Build(std::array<std::vector<Entry>, kGameTypes> entries);
    void Reset(Built built);

    // A player's new best in `gameType` (1-based): `from` is the best it
    // replaces, nullptr for the player's first there.
    void Raise(int gameType, const Entry *from, const Entry &to);

    // Entries in one table.
    std::int64_t Size(int gameType) const;
    // The best `limit`, from place `offset` + 1 on.
    std::vector<Entry> Range(int gameType, std::int64_t offset, std::int64_t limit) const;
    // `limit` entries from the first with that score and time on (or the
    // first ranked after them).
    std::vector<Entry> From(int gameType, std::int64_t score, std::int64_t achieved, std::int64_t limit) const;
    // How many entries rank before `key` (whether or not `key` is itself in
    // the table).
    std::int64_t CountBefore(int gameType, const Entry &key) const;
    // Up to `count` entries ranked just before `key` and just after it, each
    // nearest first.
    void Around(int gameType, const Entry &key, int count, std::vector<Entry> &above,
                std::vector<Entry> &below) const;

    static constexpr std::size_t kBlock = 256;

private:
    using Blocks = std::vector<std::vector<Entry>>;
    // The block an entry equal to or after `key` is in or goes into.
    static std::size_t BlockFor(const Blocks &blocks, const Entry &key);
    // Entries before the first one not ranked before `key`.
    static std::int64_t Position(const Blocks &blocks, const Entry &key);
    // Up to `limit` entries from place `position` + 1 on.
    static std::vector<Entry> Slice(const Blocks &blocks, std::int64_t position, std::int64_t limit);

    mutable std::shared_mutex mutex_;
    std::array<Blocks, kGameTypes> blocks_;
    std::array<std::int64_t, kGameTypes> sizes_{};
};

}  // namespace scores
