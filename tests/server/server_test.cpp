// The real plimwick-scores program on loopback, once over SQLite and once over
// a PostgreSQL server the test starts itself: reports as the game sends them
// are stored best-per-player and answered with the tables; broken and hostile
// requests get a 4xx that the game can never read as tables, and change
// nothing in the store; kill -9 under a load of reports loses none that were
// answered.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "server/store.h"
#include "tests/server/harness.h"

using namespace scorestest;

namespace {

Postgres &SharedPostgres() {
    static Postgres postgres;
    return postgres;
}

// One test's server and a direct handle on the same store, to count.
class StoreTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "postgresql") {
            ASSERT_TRUE(SharedPostgres().started()) << "the throwaway PostgreSQL server did not start";
            conninfo_ = SharedPostgres().NewDatabase();
            ASSERT_FALSE(conninfo_.empty());
        }
    }

    std::string StoreSettings() const {
        if (GetParam() == "postgresql") return "store = postgresql\npostgresql = " + conninfo_ + "\n";
        return "store = sqlite\nsqlite_path = " + dir_.path() + "/scores.db\n";
    }

    std::unique_ptr<ServerProcess> Start(const std::string &extra = "reports_per_minute = 0\n") {
        auto server = std::make_unique<ServerProcess>(dir_.path(), StoreSettings() + extra);
        EXPECT_GT(server->port(), 0) << server->Log();
        return server;
    }

    std::unique_ptr<scores::Store> Open() {
        scores::Config config;
        std::string error;
        EXPECT_TRUE(scores::ParseConfig(StoreSettings(), config, error)) << error;
        auto store = scores::OpenStore(config, error);
        EXPECT_TRUE(store) << error;
        return store;
    }

    void ExpectTotals(scores::Store &store, std::int64_t players, std::int64_t reports) {
        std::int64_t p = -1, r = -1;
        ASSERT_TRUE(store.Totals(p, r));
        EXPECT_EQ(p, players);
        EXPECT_EQ(r, reports);
    }

    TempDir dir_;
    std::string conninfo_;
};

TEST_P(StoreTest, KeepsTheBestScorePerPlayerAndGameType) {
    auto server = Start();
    const int port = server->port();
    struct Step {
        std::string id, name;
        std::array<Best, 3> best;
    };
    const std::vector<Step> steps = {
        {PlayerId(1), "Alice        ", {{{500, 100}, {0, 0}, {70, 20}}}},
        {PlayerId(2), "Bob          ", {{{800, 160}, {300, 60}, {0, 0}}}},
        {PlayerId(1), "Alice        ", {{{400, 90}, {0, 0}, {90, 30}}}},    // Easy lower: kept 500
        {PlayerId(3), "'; DROP TABLE", {{{650, 130}, {0, 0}, {0, 0}}}},     // SQL in a name is a name
        {PlayerId(2), "Bobby        ", {{{800, 150}, {350, 70}, {0, 0}}}},  // equal is not better; new name
    };
    std::string reply;
    for (const Step &s : steps) {
        Reply r = Get(port, Target(Payload(s.id, s.name, s.best)));
        ASSERT_EQ(r.status, 200) << r.body;
        reply = r.body;
    }
    const auto f = Fields(reply);
    ASSERT_GE(f.size(), 67u);
    EXPECT_EQ(f[0], "OnlineScores");
    // Easy: Bobby 800, the SQL name 650, Alice 500.
    EXPECT_EQ(f[2], "Bobby        ");
    EXPECT_EQ(f[3], "800");
    EXPECT_EQ(f[6], "'; DROP TABLE");
    EXPECT_EQ(f[7], "650");
    EXPECT_EQ(f[10], "Alice        ");
    EXPECT_EQ(f[11], "500");
    EXPECT_EQ(f[15], "0");
    // Normal: Bobby 350 only. Hard: Alice 90 (raised from 70).
    EXPECT_EQ(f[24], "Bobby        ");
    EXPECT_EQ(f[25], "350");
    EXPECT_EQ(f[29], "0");
    EXPECT_EQ(f[46], "Alice        ");
    EXPECT_EQ(f[47], "90");

    auto store = Open();
    ASSERT_TRUE(store);
    ExpectTotals(*store, 3, 5);
    scores::GameBest best;
    ASSERT_TRUE(store->Best(PlayerId(1), 1, best));
    EXPECT_EQ(best.score, 500);
    EXPECT_EQ(best.events, 100);
    ASSERT_TRUE(store->Best(PlayerId(2), 1, best));
    EXPECT_EQ(best.events, 160) << "an equal score keeps the first game";
    EXPECT_FALSE(store->Best(PlayerId(1), 2, best)) << "no row for a type never played";

    // A restarted server reads the same tables back.
    EXPECT_EQ(server->Terminate(), 0) << server->Log();
    server = Start();
    Reply page = Get(server->port(), "/");
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("Bobby"), std::string::npos);
    EXPECT_NE(page.body.find("&#39;; DROP TABLE"), std::string::npos);
}

// A shown player's new name, with no new best, is in the very reply to the
// report that brought it, and on the page; a player shown nowhere changes
// nothing shown.
TEST_P(StoreTest, ARenameAloneShowsAtOnce) {
    auto server = Start();
    const int port = server->port();
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(Get(port, Target(Payload(PlayerId(40 + i), "Runner" + std::to_string(i) + "      ",
                                           {{{1000 - i * 100, 100}, {}, {}}})))
                      .status,
                  200);
    }
    Reply r = Get(port, Target(Payload(PlayerId(42), "Renamed Two  ", {{{800, 100}, {}, {}}})));
    ASSERT_EQ(r.status, 200);
    auto f = Fields(r.body);
    ASSERT_GE(f.size(), 23u);
    EXPECT_EQ(f[10], "Renamed Two  ");
    EXPECT_EQ(f[11], "800");
    // The sixth is below the top five of the reply but on the page.
    r = Get(port, Target(Payload(PlayerId(45), "Renamed Five ", {{{500, 100}, {}, {}}})));
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body.find("Runner5"), std::string::npos);
    EXPECT_EQ(r.body.find("Renamed Five"), std::string::npos);
    const Reply page = Get(port, "/");
    EXPECT_NE(page.body.find("Renamed Two"), std::string::npos);
    EXPECT_NE(page.body.find("Renamed Five"), std::string::npos);
    EXPECT_EQ(page.body.find("Runner5"), std::string::npos);
}

TEST_P(StoreTest, RefusesBrokenAndHostileRequestsAndStoresNothing) {
    auto server = Start();
    const int port = server->port();
    const std::string good = Payload(PlayerId(7), "Keeper       ", {{{100, 50}, {0, 0}, {0, 0}}});
    ASSERT_EQ(Get(port, Target(good)).status, 200);
    const std::string score = Escaped(Scrambled(good));
    struct Case {
        const char *what;
        std::string method, target;
        int status;
    };
    const std::vector<Case> cases = {
        {"unknown path", "GET", "/admin", 404},
        {"unknown path like ours", "GET", "/Scores.php.bak?Game=0513&Score=" + score, 404},
        {"path traversal", "GET", "/../../etc/passwd", 404},
        {"no query", "GET", "//Scores.php", 400},
        {"no score", "GET", "//Scores.php?Game=0513", 400},
        {"bad percent escape", "GET", "//Scores.php?Game=0513&Score=%G1" + score, 400},
        {"cut percent escape", "GET", "//Scores.php?Game=0513&Score=" + score + "%3", 400},
        {"control character", "GET", "//Scores.php?Game=0513&Score=%0A" + score, 400},
        {"wrong game", "GET", "//Scores.php?Game=0001&Score=" + score, 400},
        {"wrong lengths", "GET", Target(Payload(PlayerId(8), "Short", {})), 400},
        {"non-digit id", "GET", Target(Payload("2024010100000000A", "Intruder     ", {})), 400},
        {"huge number", "GET", Target(PlayerId(9) + "{Intruder     {0513{0001{0000{123456789012{9{0{0{0{0{UZAR{"), 400},
        {"SQL in a number", "GET", Target(PlayerId(9) + "{Intruder     {0513{0001{0000{1 OR 1=1{9{0{0{0{0{UZAR{"), 400},
        {"missing end mark", "GET", Target(PlayerId(9) + "{Intruder     {0513{0001{0000{5{1{0{0{0{0{"), 400},
        {"implausible score", "GET", Target(Payload(PlayerId(9), "Intruder     ", {{{9'000'000, 3}, {}, {}}})), 422},
        {"overlong query", "GET", "//Scores.php?Game=0513&Score=" + score + std::string(3000, 'a'), 400},
        {"query over the URI limit", "GET", "//Scores.php?Game=0513&Score=" + std::string(9000, 'a'), 414},
        {"POST", "POST", Target(good), 405},
        {"HEAD of a report", "HEAD", Target(good), 405},
        {"same report, other game", "GET", "/Scores.php?Game=0514&Score=" + score, 400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Reply r = Get(port, c.target, c.method);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.body.rfind("OnlineScores", 0), 0u) << "a refusal never reads as tables";
    }
    auto store = Open();
    ASSERT_TRUE(store);
    ExpectTotals(*store, 1, 1);
    scores::GameBest best;
    EXPECT_FALSE(store->Best(PlayerId(9), 1, best));
    EXPECT_TRUE(server->Alive());

    // The log names method, path and status; never the report, the player
    // or the keyword. It is written out a few times a second, and whatever
    // is left when the server stops.
    EXPECT_EQ(server->Terminate(), 0);
    const std::string log = server->Log();
    EXPECT_NE(log.find("GET //Scores.php 200"), std::string::npos);
    EXPECT_NE(log.find("GET /admin 404"), std::string::npos);
    EXPECT_EQ(log.find("Score="), std::string::npos);
    EXPECT_EQ(log.find("Keeper"), std::string::npos);
    EXPECT_EQ(log.find(kKeyword), std::string::npos);
    EXPECT_EQ(log.find(score.substr(0, 12)), std::string::npos);
}

TEST_P(StoreTest, LimitsReportsPerAddress) {
    auto server = Start("reports_per_minute = 1\nreport_burst = 3\n");
    const int port = server->port();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Get(port, Target(Payload(PlayerId(20 + i), "Quick        ", {{{10, 5}, {}, {}}}))).status, 200);
    }
    Reply refused = Get(port, Target(Payload(PlayerId(30), "Quick        ", {{{10, 5}, {}, {}}})));
    EXPECT_EQ(refused.status, 429);
    EXPECT_NE(refused.body.rfind("OnlineScores", 0), 0u);
    EXPECT_EQ(Get(port, "/").status, 200) << "the page is not a report";
    auto store = Open();
    ASSERT_TRUE(store);
    ExpectTotals(*store, 3, 3);
}

TEST_P(StoreTest, HealthAndPage) {
    auto server = Start();
    Reply health = Get(server->port(), "/healthz");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.body, "ok\n");
    Reply empty = Get(server->port(), "/", "GET", "HTTP/1.1");
    EXPECT_EQ(empty.status, 200);
    EXPECT_NE(empty.body.find("No scores yet."), std::string::npos);
    // 25 players in Hard: the page shows the best 20, the reply the best 5.
    for (int i = 1; i <= 25; ++i) {
        ASSERT_EQ(Get(server->port(), Target(Payload(PlayerId(100 + i), "Player" + std::to_string(100 + i) + "    ",
                                                     {{{}, {}, {i * 10, i}}})))
                      .status,
                  200);
    }
    Reply page = Get(server->port(), "/");
    EXPECT_NE(page.body.find("Player125"), std::string::npos);
    EXPECT_NE(page.body.find("Player106"), std::string::npos);
    EXPECT_EQ(page.body.find("Player105"), std::string::npos);
}

// The JSON API beside the page: one difficulty's table by pages (from the
// cached copy within the page's rows, from the store beyond them), a
// player's places with the players around, entity tags with 304 on both and
// on the page, and bounded, checked parameters.
TEST_P(StoreTest, JsonApiAndEntityTags) {
    auto server = Start("reports_per_minute = 0\nboard_size = 5\n");
    const int port = server->port();
    // Names as the game can send them: quotes, backslashes, markup and what
    // an array of names would be written with are just characters.
    const std::vector<std::string> names = {"Quote\"Back\\  ", "<b>&'x       ", "{Plain, NULL{", "Fourth       ",
                                            "Fifth        ", "Sixth        ", "Seventh      ", "Eighth       "};
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(Get(port, Target(Payload(PlayerId(i + 1), names[static_cast<size_t>(i)],
                                           {{{1000 - i * 100, 100}, {}, {i == 3 ? 50 : 0, i == 3 ? 5 : 0}}})))
                      .status,
                  200);
    }
    Reply top = Get(port, "/api/leaderboard?difficulty=1&limit=2");
    ASSERT_EQ(top.status, 200) << top.body;
    EXPECT_EQ(top.body.rfind("{\"difficulty\":1,\"total\":8,\"rows\":[{\"rank\":1,\"name\":\"Quote\\\"Back\\\\  \","
                             "\"score\":1000,\"when\":\"",
                             0),
              0u)
        << top.body;
    EXPECT_NE(top.body.find("{\"rank\":2,\"name\":\"\\u003cb\\u003e\\u0026\\u0027x       \",\"score\":900,"),
              std::string::npos)
        << top.body;
    EXPECT_EQ(top.body.find(PlayerId(1)), std::string::npos) << "no player IDs in the tables";
    EXPECT_NE(top.head.find("application/json"), std::string::npos);
    // Beyond the rows the page shows: read from the store.
    const Reply far = Get(port, "/api/leaderboard?difficulty=1&limit=3&offset=5");
    ASSERT_EQ(far.status, 200);
    EXPECT_NE(far.body.find("{\"rank\":6,\"name\":\"Sixth        \",\"score\":500,"), std::string::npos) << far.body;
    EXPECT_NE(far.body.find("{\"rank\":8,\"name\":\"Eighth       \",\"score\":300,"), std::string::npos);
    // Page after page from each page's "next": the same rows and places as
    // by offset, then a short page that says there is none.
    {
        std::string walked, next = "/api/leaderboard?difficulty=1&limit=3";
        for (int pages = 0; pages < 5 && !next.empty(); ++pages) {
            const Reply page = Get(port, next);
            ASSERT_EQ(page.status, 200) << page.body;
            walked += page.body.substr(page.body.find("\"rows\":["));
            const size_t at = page.body.find("\"next\":\"");
            next = at == std::string::npos ? ""
                                           : "/api/leaderboard?difficulty=1&limit=3&after=" +
                                                 page.body.substr(at + 8, page.body.find('"', at + 8) - at - 8);
            EXPECT_EQ(page.body.find(PlayerId(1)), std::string::npos) << "no player IDs in a page's next";
        }
        EXPECT_TRUE(next.empty()) << "the last page still had a next";
        for (const char *row : {"{\"rank\":3,\"name\":\"{Plain, NULL{\",\"score\":800,",
                                "{\"rank\":6,\"name\":\"Sixth        \",\"score\":500,",
                                "{\"rank\":8,\"name\":\"Eighth       \",\"score\":300,"})
            EXPECT_NE(walked.find(row), std::string::npos) << row << " in " << walked;
        EXPECT_NE(walked.find("\"next\":null"), std::string::npos) << walked;
    }
    EXPECT_EQ(Get(port, "/api/leaderboard?difficulty=3").body.rfind("{\"difficulty\":3,\"total\":1,", 0), 0u);
    EXPECT_NE(Get(port, "/api/leaderboard?difficulty=2").body.find("\"rows\":[]"), std::string::npos);

    for (const char *bad : {"difficulty=0", "difficulty=4", "", "difficulty=1&limit=0", "difficulty=1&limit=101",
                            "difficulty=1&offset=-1", "difficulty=1&limit=abc", "difficulty=1&difficulty=2",
                            "difficulty=1&offset=99999999999", "difficulty=%31%00", "difficulty=1&after=1.2.3",
                            "difficulty=1&after=1.2.3.4.5", "difficulty=1&after=-1.2.0.0",
                            "difficulty=1&after=1.2.1001.0", "difficulty=1&after=1.2.0.0&offset=3",
                            "difficulty=1&after=99999999999999999999.0.0.0"}) {
        const Reply r = Get(port, std::string("/api/leaderboard?") + bad);
        EXPECT_EQ(r.status, 400) << bad;
        EXPECT_NE(r.body.rfind("{\"error\":", 0), std::string::npos) << bad;
    }

    // The player's places: in Easy 4th of 8, with the five above (three
    // exist) and the five below (four exist); in Hard alone.
    const Reply player = Get(port, "/api/player?id=" + PlayerId(4));
    ASSERT_EQ(player.status, 200) << player.body;
    EXPECT_EQ(player.body.rfind("{\"id\":\"" + PlayerId(4) + "\",\"name\":\"Fourth       \",\"bests\":[{\"difficulty\":1,"
                                "\"rank\":4,\"score\":700,",
                                0),
              0u)
        << player.body;
    for (int rank = 1; rank <= 8; ++rank)
        EXPECT_NE(player.body.find("{\"rank\":" + std::to_string(rank) + ",\"name\""), std::string::npos) << rank;
    EXPECT_NE(player.body.find("{\"difficulty\":3,\"rank\":1,\"score\":50,"), std::string::npos);
    EXPECT_EQ(player.body.find("\"difficulty\":2"), std::string::npos) << "no row for a type never played";
    EXPECT_EQ(Get(port, "/api/player?id=" + PlayerId(99)).status, 404);
    for (const std::string &bad : std::vector<std::string>{"", "id=123", "id=" + PlayerId(4) + "&id=" + PlayerId(5),
                                                           "id=2024010100000000A"})
        EXPECT_EQ(Get(port, "/api/player?" + bad).status, 400) << bad;

    // Entity tags: the same answer again is 304 without a body, on the
    // API and on the page; a changed table gets a new tag.
    for (const std::string &target : std::vector<std::string>{"/api/leaderboard?difficulty=1&limit=2", "/",
                                                              "/api/player?id=" + PlayerId(4)}) {
        SCOPED_TRACE(target);
        const Reply first = Get(port, target);
        const size_t at = first.head.find("ETag: ");
        ASSERT_NE(at, std::string::npos) << first.head;
        const std::string tag = first.head.substr(at + 6, first.head.find("\r\n", at) - at - 6);
        const Reply again = Get(port, target, "GET", "HTTP/1.1", "If-None-Match: " + tag + "\r\n");
        EXPECT_EQ(again.status, 304);
        EXPECT_TRUE(again.body.empty());
        EXPECT_EQ(Get(port, target, "GET", "HTTP/1.1", "If-None-Match: \"other\"\r\n").status, 200);
    }
    const Reply before = Get(port, "/api/leaderboard?difficulty=1&limit=2");
    ASSERT_EQ(Get(port, Target(Payload(PlayerId(9), "New Leader   ", {{{5000, 100}, {}, {}}}))).status, 200);
    const Reply after = Get(port, "/api/leaderboard?difficulty=1&limit=2");
    EXPECT_NE(after.body.find("New Leader"), std::string::npos);
    EXPECT_NE(before.head.substr(before.head.find("ETag: "), 26), after.head.substr(after.head.find("ETag: "), 26));

    // The operator's view: counts by route, status and outcome.
    const Reply metrics = Get(port, "/metrics");
    ASSERT_EQ(metrics.status, 200);
    for (const char *line : {"plimwick_reports_total{outcome=\"stored\"} 9\n",
                             "plimwick_requests_total{route=\"report\",status=\"200\"} 9\n",
                             "plimwick_requests_total{route=\"api_leaderboard\",status=\"400\"} 16\n",
                             "plimwick_requests_total{route=\"api_player\",status=\"304\"} 1\n",
                             "plimwick_requests_total{route=\"page\",status=\"304\"} 1\n",
                             "# TYPE plimwick_commit_duration_seconds histogram\n",
                             "plimwick_commit_duration_seconds_bucket{le=\"+Inf\"} ",
                             "plimwick_request_duration_seconds_count{route=\"report\"} 9\n",
                             "plimwick_open_connections ", "plimwick_cache_age_seconds ",
                             "plimwick_store_errors_total{kind=\"disk_full\"} 0\n"})
        EXPECT_NE(metrics.body.find(line), std::string::npos) << line << metrics.body.substr(0, 600);
    EXPECT_EQ(metrics.body.find(PlayerId(1)), std::string::npos);
    EXPECT_EQ(metrics.body.find("Fourth"), std::string::npos);

    // Only the addresses named may read the metrics.
    EXPECT_EQ(server->Terminate(), 0);
    server = Start("metrics_allow = 10.0.0.0/8\n");
    EXPECT_EQ(Get(server->port(), "/metrics").status, 403);
    EXPECT_EQ(Get(server->port(), "/healthz").status, 200);
}

// Clients keep sending distinct reports; once enough were answered the
// server is killed with SIGKILL in the middle of the load. Every report that
// got its tables back must be in the store afterwards.
TEST_P(StoreTest, KillNineLosesNoAnsweredReport) {
    auto server = Start("threads = 8\nreports_per_minute = 0\n");
    const int port = server->port();
    constexpr int kClients = 4;
    constexpr int kKillAfter = 1000;
    std::atomic<int> answered{0}, running{kClients};
    std::mutex mutex;
    std::vector<std::pair<std::string, int>> acknowledged;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            int failures = 0;
            for (int i = 0; failures < 3 && i < 100'000; ++i) {
                const std::string id = PlayerId(1'000'000 + c * 100'000 + i);
                const int score = 100 + i;
                Reply r = Get(port, Target(Payload(id, "Load         ", {{{score, 10}, {}, {}}})));
                if (r.status == 200 && r.body.rfind("OnlineScores", 0) == 0) {
                    std::lock_guard<std::mutex> lock(mutex);
                    acknowledged.emplace_back(id, score);
                    ++answered;
                } else {
                    ++failures;  // refused or cut off: the server is gone
                }
            }
            --running;
        });
    }
    while (answered < kKillAfter && running > 0) std::this_thread::yield();
    server->Kill();
    for (auto &t : clients) t.join();

    auto store = Open();
    ASSERT_TRUE(store);
    std::int64_t players = 0, reports = 0;
    ASSERT_TRUE(store->Totals(players, reports));
    int found = 0;
    for (const auto &[id, score] : acknowledged) {
        scores::GameBest best;
        if (store->Best(id, 1, best) && best.score == score) ++found;
    }
    std::printf("answered %zu, found %d, stored reports %lld\n", acknowledged.size(), found,
                static_cast<long long>(reports));
    EXPECT_GE(static_cast<int>(acknowledged.size()), kKillAfter);
    EXPECT_EQ(found, static_cast<int>(acknowledged.size()));
    EXPECT_GE(reports, static_cast<std::int64_t>(acknowledged.size())) << "stored may exceed answered, never less";
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto &info) { return info.param; });

}  // namespace
