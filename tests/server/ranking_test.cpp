// The places kept in memory against a plain sorted list: players rising
// one after another through tables large enough for many blocks, with many
// equal scores and times, first bests, a best that is not where it was said
// to be, and every way of reading a table.
#include "server/ranking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/server/encode.h"

namespace {

using scores::Ranking;

Ranking::Entry Make(int player, std::int64_t score, std::int64_t achieved) {
    Ranking::Entry e;
    EXPECT_TRUE(Ranking::MakeEntry(scorestest::PlayerId(player), score, achieved, score + 1, e));
    return e;
}

std::string Ids(const std::vector<Ranking::Entry> &entries) {
    std::string out;
    for (const auto &e : entries) out += std::string(e.id.data(), e.id.size()) + ",";
    return out;
}

TEST(Ranking, FollowsEveryNewBestLikeASortedList) {
    std::mt19937 random(7);
    constexpr int kPlayers = 3000;
    // Start from a file's worth of players in game type 2, then raise.
    std::map<int, Ranking::Entry> best;
    std::array<std::vector<Ranking::Entry>, scores::kGameTypes> start;
    for (int p = 0; p < kPlayers; p += 2) {
        best[p] = Make(p, 10 * (random() % 50 + 1), random() % 4);
        start[1].push_back(best[p]);
    }
    Ranking ranking;
    ranking.Reset(Ranking::Build(start));
    std::vector<Ranking::Entry> sorted = start[1];
    std::sort(sorted.begin(), sorted.end(), Ranking::Before);

    const auto check = [&](int step) {
        SCOPED_TRACE("after step " + std::to_string(step));
        ASSERT_EQ(ranking.Size(2), static_cast<std::int64_t>(sorted.size()));
        const auto n = static_cast<std::int64_t>(sorted.size());
        for (std::int64_t offset : {std::int64_t{0}, std::int64_t{1}, n / 3, n - 5, n, n + 3}) {
            const std::int64_t from = std::min(offset, n);
            const std::vector<Ranking::Entry> want(sorted.begin() + from,
                                                   sorted.begin() + std::min(n, offset + 300));
            EXPECT_EQ(Ids(ranking.Range(2, offset, 300)), Ids(want)) << "offset " << offset;
        }
        for (int probe = 0; probe < 20; ++probe) {
            const Ranking::Entry &e = sorted[random() % sorted.size()];
            const auto at = std::lower_bound(sorted.begin(), sorted.end(), e, Ranking::Before) - sorted.begin();
            EXPECT_EQ(ranking.CountBefore(2, e), at);
            // From the first with that score and time.
            Ranking::Entry group = e;
            group.id.fill(0);
            const auto first = std::lower_bound(sorted.begin(), sorted.end(), group, Ranking::Before) - sorted.begin();
            const std::vector<Ranking::Entry> want(sorted.begin() + first, sorted.begin() + std::min<std::ptrdiff_t>(
                                                                              n, first + 7));
            EXPECT_EQ(Ids(ranking.From(2, e.score, e.achieved, 7)), Ids(want));
            std::vector<Ranking::Entry> above, below, wantAbove, wantBelow;
            ranking.Around(2, e, 5, above, below);
            for (auto i = at - 1; i >= 0 && i >= at - 5; --i) wantAbove.push_back(sorted[static_cast<size_t>(i)]);
            for (auto i = at + 1; i < n && i <= at + 5; ++i) wantBelow.push_back(sorted[static_cast<size_t>(i)]);
            EXPECT_EQ(Ids(above), Ids(wantAbove));
            EXPECT_EQ(Ids(below), Ids(wantBelow));
        }
    };
    check(0);
    for (int step = 1; step <= 20000; ++step) {
        const int p = static_cast<int>(random() % kPlayers);
        const auto old = best.find(p);
        const std::int64_t score = (old == best.end() ? 0 : old->second.score) + 10 * (random() % 3 + 1);
        const Ranking::Entry next = Make(p, score, 4 + step / 50);
        ranking.Raise(2, old == best.end() ? nullptr : &old->second, next);
        if (old != best.end()) {
            sorted.erase(std::lower_bound(sorted.begin(), sorted.end(), old->second, Ranking::Before));
        }
        sorted.insert(std::lower_bound(sorted.begin(), sorted.end(), next, Ranking::Before), next);
        best[p] = next;
        if (step % 4000 == 0) check(step);
    }
    // The other game types were never touched.
    EXPECT_EQ(ranking.Size(1), 0);
    EXPECT_TRUE(ranking.Range(3, 0, 10).empty());
    EXPECT_EQ(ranking.Size(0), 0);
    EXPECT_EQ(ranking.Size(4), 0);

    // A previous best that is not there (the file changed behind the
    // ranking's back) takes nothing else with it.
    const Ranking::Entry stray = Make(kPlayers + 1, 5, 1);
    ranking.Raise(2, &stray, Make(kPlayers + 1, 15, 2));
    EXPECT_EQ(ranking.Size(2), static_cast<std::int64_t>(sorted.size()) + 1);

    // An ID of another length has no entry.
    Ranking::Entry e;
    EXPECT_FALSE(Ranking::MakeEntry("short", 1, 1, 1, e));
}

}  // namespace
