/*
 * Builds the keys for paging a table by score and time instead of by place, trims the rows a seek
 * returns, and opens the configured store. KeyAfter and SkipSeen work as a pair: a page read from
 * a key is first cut by SkipSeen, then KeyAfter makes the key for the next page.
 */
#include "server/store.h"

namespace scores {

RankKey KeyAfter(const RankKey &from, const std::vector<Ranked> &rows) {
    // An empty page gives back `from` unchanged.
    if (rows.empty()) return from;
    const Ranked &last = rows.back();
    RankKey key{last.score, last.achieved, 0};
    // Counts the trailing rows that tie the last row. For example, scores 50, 40, 40 with equal
    // times give {40, t, 2}.
    for (auto r = rows.rbegin(); r != rows.rend() && r->score == last.score && r->achieved == last.achieved; ++r)
        ++key.seen;
    // The whole page in the group the page began in: those seen before it too.
    if (static_cast<std::size_t>(key.seen) == rows.size() && from.score == last.score &&
        from.achieved == last.achieved)
        key.seen += from.seen;
    // For example, `from` {40, t, 3} and a page of two rows of {40, t} give seen 5.
    return key;
}

void SkipSeen(const RankKey &from, int limit, std::vector<Ranked> &rows) {
    std::size_t skip = 0;
    // Drops at most `from.seen` leading rows, and only while they still tie `from`; the first
    // other row stops the skip.
    while (skip < rows.size() && static_cast<std::int64_t>(skip) < from.seen && rows[skip].score == from.score &&
           rows[skip].achieved == from.achieved)
        ++skip;
    rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(skip));
    if (rows.size() > static_cast<std::size_t>(limit)) rows.resize(static_cast<std::size_t>(limit));
}

std::unique_ptr<Store> OpenStore(const Config &config, std::string &error) {
    // Any setting other than exactly "postgresql", empty included, opens SQLite.
    const StoreTimeouts timeouts{config.storeTimeoutMs};
    if (config.store == "postgresql")
        return OpenPostgresStore(config.postgres, config.postgresConnections, error, timeouts);
    return OpenSqliteStore(config.sqlitePath, config.sqliteSync, error, timeouts);
}

}  // namespace scores
