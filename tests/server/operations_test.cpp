// The score server as an operator runs it, on loopback against the real
// program: a PostgreSQL server that stops answering (SIGSTOP), a SQLite store
// on a disk that fills up (a small tmpfs; needs root), two server processes
// on one PostgreSQL database with one of them killed under load, a store
// file from before schema versions were kept, and backups taken while the
// server runs and restored.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "server/sql.h"
#include "server/store.h"
#include "tests/server/harness.h"

using namespace scorestest;

namespace {

using Clock = std::chrono::steady_clock;

Postgres &SharedPostgres() {
    static Postgres postgres;
    return postgres;
}

std::string Report(int player, const std::string &name, std::int64_t easy) {
    std::string padded = name;
    padded.resize(13, ' ');
    return Target(Payload(PlayerId(player), padded, {{{easy, easy}, {}, {}}}));
}

bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// Polls `check` every 50 ms until it holds or `limit` passes; the time it
// took, or -1 ms when it never held.
template <typename F>
std::chrono::milliseconds Until(std::chrono::milliseconds limit, F check) {
    const auto start = Clock::now();
    while (Clock::now() - start < limit) {
        if (check()) return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        usleep(50000);
    }
    return std::chrono::milliseconds(-1);
}

std::unique_ptr<scores::Store> OpenDirect(const std::string &settings) {
    scores::Config config;
    std::string error;
    EXPECT_TRUE(scores::ParseConfig(settings, config, error)) << error;
    auto store = scores::OpenStore(config, error);
    EXPECT_TRUE(store) << error;
    return store;
}

int Shell(const std::string &command) { return std::system(command.c_str()); }

// PostgreSQL stops answering: the health check says so at once, with its
// cause; reports are refused with Retry-After instead of hanging; the page
// keeps showing the last tables with their age; everything comes back once
// the database answers again.
TEST(Operations, PostgresFrozen) {
    ASSERT_TRUE(SharedPostgres().started()) << "the throwaway PostgreSQL server did not start";
    const std::string conninfo = SharedPostgres().NewDatabase();
    ASSERT_FALSE(conninfo.empty());
    TempDir dir;
    ServerProcess server(dir.path(), "store = postgresql\npostgresql = " + conninfo +
                                         "\nreports_per_minute = 0\nrefresh_ms = 200\nstore_timeout_ms = 1500\n");
    ASSERT_GT(server.port(), 0) << server.Log();
    const int port = server.port();
    ASSERT_EQ(Get(port, Report(1, "Before Freeze", 700)).status, 200);
    ASSERT_EQ(Get(port, "/").status, 200);

    SharedPostgres().Signal(SIGSTOP);
    struct Thaw {
        ~Thaw() { SharedPostgres().Signal(SIGCONT); }
    } thaw;
    usleep(1300000);  // the cached tables are now older than refresh_ms and a second

    const auto asked = Clock::now();
    const Reply health = Get(port, "/healthz");
    const auto healthTook = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count();
    EXPECT_EQ(health.status, 503) << health.body;
    EXPECT_TRUE(Has(health.head, "Retry-After:")) << health.head;
    EXPECT_TRUE(Has(health.body, "PostgreSQL")) << health.body;

    const Reply refused = Get(port, Report(2, "During Freeze", 900));
    EXPECT_EQ(refused.status, 503);
    EXPECT_TRUE(Has(refused.head, "Retry-After:")) << refused.head;
    EXPECT_NE(refused.body.rfind("OnlineScores", 0), 0u);

    const Reply page = Get(port, "/");
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(Has(page.body, "Before Freeze"));
    EXPECT_TRUE(Has(page.body, "class=\"notice\"")) << "the page says its tables are old";
    EXPECT_TRUE(Has(page.body, "s ago"));
    // How it looks: the old page rendered by headless Chromium, kept in the
    // build folder.
    const std::string html = std::string(PLIM_BUILD_DIR) + "/server/leaderboard_old.html";
    const std::string shot = std::string(PLIM_BUILD_DIR) + "/server/leaderboard_old.png";
    std::filesystem::create_directories(std::string(PLIM_BUILD_DIR) + "/server");
    WriteFile(html, page.body);
    std::remove(shot.c_str());
    EXPECT_EQ(Shell("timeout 90 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --no-first-run "
                    "--user-data-dir=" + dir.path() + "/profile --window-size=900,500 --screenshot=" + shot +
                    " file://" + html + " >/dev/null 2>&1"),
              0);
    EXPECT_TRUE(std::filesystem::exists(shot));
    // A request that needs no store is not held up at all.
    EXPECT_EQ(Get(port, "/nothing-here").status, 404);
    std::printf("health check with PostgreSQL stopped: %lld ms\n", static_cast<long long>(healthTook));

    SharedPostgres().Signal(SIGCONT);
    const auto back = Until(std::chrono::seconds(20), [&] { return Get(port, "/healthz").status == 200; });
    ASSERT_GE(back.count(), 0) << "the health check never recovered";
    std::printf("healthy again %lld ms after PostgreSQL resumed\n", static_cast<long long>(back.count()));
    EXPECT_EQ(Get(port, Report(3, "After Thaw", 800)).status, 200) << server.Log();
    EXPECT_GE(Until(std::chrono::seconds(10),
                    [&] {
                        const Reply p = Get(port, "/");
                        return Has(p.body, "After Thaw") && !Has(p.body, "class=\"notice\"");
                    })
                  .count(),
              0);
    EXPECT_EQ(server.Terminate(), 0);
    const std::string log = server.Log();
    EXPECT_TRUE(Has(log, "error: health check: ")) << log;
    EXPECT_TRUE(Has(log, "error: PostgreSQL store: ")) << log;
    EXPECT_FALSE(Has(log, "Before Freeze") || Has(log, "During Freeze") || Has(log, PlayerId(2))) << log;
}

// The disk under the SQLite store fills up: reports are refused (never
// answered as stored), the health check says why, and once there is room
// again everything answered is in the store.
TEST(Operations, SqliteDiskFull) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    TempDir dir;
    const std::string disk = dir.path() + "/disk";
    std::filesystem::create_directory(disk);
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=3m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{disk};

    ServerProcess server(dir.path(), "store = sqlite\nsqlite_path = " + disk +
                                         "/scores.db\nreports_per_minute = 0\naccess_log = off\n");
    ASSERT_GT(server.port(), 0) << server.Log();
    const int port = server.port();
    std::map<int, int> answered;  // player -> score answered as stored
    int player = 0;
    for (; player < 50; ++player) {
        ASSERT_EQ(Get(port, Report(player, "Before", 100 + player)).status, 200);
        answered[player] = 100 + player;
    }
    // Fill what is left of the disk.
    ASSERT_EQ(Shell("dd if=/dev/zero of=" + disk + "/filler bs=64k >/dev/null 2>&1 || true"), 0);
    int refusedInARow = 0, refused = 0;
    Reply last;
    for (int i = 0; i < 5000 && refusedInARow < 5; ++i, ++player) {
        last = Get(port, Report(player, "Filling", 100 + player));
        if (last.status == 200) {
            answered[player] = 100 + player;
            refusedInARow = 0;
        } else {
            ASSERT_EQ(last.status, 503) << last.body;
            ++refused;
            ++refusedInARow;
        }
    }
    ASSERT_EQ(refusedInARow, 5) << "the disk never filled";
    EXPECT_TRUE(Has(last.head, "Retry-After:"));
    const Reply health = Get(port, "/healthz");
    EXPECT_EQ(health.status, 503);
    EXPECT_TRUE(Has(health.body, "full")) << health.body;

    std::filesystem::remove(disk + "/filler");
    const auto back = Until(std::chrono::seconds(15), [&] { return Get(port, "/healthz").status == 200; });
    EXPECT_GE(back.count(), 0) << "the health check never recovered";
    for (int i = 0; i < 50; ++i, ++player) {
        ASSERT_EQ(Get(port, Report(player, "After", 100 + player)).status, 200);
        answered[player] = 100 + player;
    }
    std::printf("answered %zu, refused %d while the disk was full\n", answered.size(), refused);
    EXPECT_EQ(server.Terminate(), 0);
    EXPECT_TRUE(Has(server.Log(), "error: SQLite store: cannot write: database or disk is full")) << server.Log();

    auto store = OpenDirect("store = sqlite\nsqlite_path = " + disk + "/scores.db\n");
    ASSERT_TRUE(store);
    int found = 0;
    for (const auto &[p, score] : answered) {
        scores::GameBest best;
        if (store->Best(PlayerId(p), 1, best) && best.score == score) ++found;
    }
    EXPECT_EQ(found, static_cast<int>(answered.size()));
    std::string problems;
    EXPECT_TRUE(store->Check(problems)) << problems;
}

// Two server processes on one database: one player reporting to both, with
// new names; then a load on both with one killed (SIGKILL) half-way. Every
// answered report is stored, bests are exact, and both pages show the same
// tables within refresh_ms of the last report.
TEST(Operations, TwoProcessesOnePostgres) {
    ASSERT_TRUE(SharedPostgres().started()) << "the throwaway PostgreSQL server did not start";
    const std::string conninfo = SharedPostgres().NewDatabase();
    ASSERT_FALSE(conninfo.empty());
    constexpr int kRefreshMs = 500;
    const std::string settings = "store = postgresql\npostgresql = " + conninfo +
                                 "\npostgresql_connections = 4\nreports_per_minute = 0\nrefresh_ms = " +
                                 std::to_string(kRefreshMs) + "\naccess_log = off\n";
    TempDir dirA, dirB;
    auto a = std::make_unique<ServerProcess>(dirA.path(), settings);
    auto b = std::make_unique<ServerProcess>(dirB.path(), settings);
    ASSERT_GT(a->port(), 0) << a->Log();
    ASSERT_GT(b->port(), 0) << b->Log();

    // One player, to both in turn, renamed on the way; the last name and the
    // highest score stand.
    const int ports[2] = {a->port(), b->port()};
    const std::int64_t scores[] = {300, 900, 500, 1200, 1100};
    const char *names[] = {"Twin One", "Twin Two", "Twin Three", "Twin Four", "Twin Final"};
    for (int i = 0; i < 5; ++i) ASSERT_EQ(Get(ports[i % 2], Report(77, names[i], scores[i])).status, 200);
    std::chrono::milliseconds converged[2];
    for (int s = 0; s < 2; ++s) {
        converged[s] = Until(std::chrono::milliseconds(20 * kRefreshMs), [&] {
            const Reply page = Get(ports[s], "/");
            return Has(page.body, "Twin Final") && Has(page.body, ">1200<");
        });
        EXPECT_GE(converged[s].count(), 0) << "page " << s << " never showed the last report";
    }
    std::printf("pages converged after %lld and %lld ms (refresh_ms %d)\n",
                static_cast<long long>(converged[0].count()), static_cast<long long>(converged[1].count()),
                kRefreshMs);

    // Load: two clients per process, each its own players, all also raising
    // one shared player; A is killed once 600 reports were answered.
    constexpr int kClients = 4, kKillAfter = 600;
    std::atomic<int> answered{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::map<int, std::int64_t> acknowledged;        // own players: score answered
    std::int64_t sharedAnswered = 0, sharedSent = 0;  // the shared player
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            const int port = ports[c % 2];
            int failures = 0;
            for (int i = 0; i < 20'000 && failures < 3 && !stop; ++i) {
                const bool shared = i % 4 == 0;
                const int player = shared ? 500 : 1000 + c * 20'000 + i;
                const std::int64_t score = shared ? 10'000 + c * 20'000 + i : 100 + i;
                if (shared) {
                    std::lock_guard<std::mutex> lock(mutex);
                    sharedSent = std::max(sharedSent, score);
                }
                const Reply r = Get(port, Report(player, shared ? "Shared" : "Load", score));
                if (r.status != 200) {
                    ++failures;
                    continue;
                }
                std::lock_guard<std::mutex> lock(mutex);
                if (shared) {
                    sharedAnswered = std::max(sharedAnswered, score);
                } else {
                    acknowledged[player] = score;
                }
                if (++answered >= 3 * kKillAfter) stop = true;
            }
        });
    }
    while (answered < kKillAfter && !stop) usleep(10000);
    a->Kill();
    for (auto &t : clients) t.join();
    EXPECT_TRUE(b->Alive());
    ASSERT_GE(answered.load(), kKillAfter);

    auto store = OpenDirect(settings);
    ASSERT_TRUE(store);
    int exact = 0;
    for (const auto &[player, score] : acknowledged) {
        scores::GameBest best;
        if (store->Best(PlayerId(player), 1, best) && best.score == score) ++exact;
    }
    EXPECT_EQ(exact, static_cast<int>(acknowledged.size()));
    scores::GameBest best;
    ASSERT_TRUE(store->Best(PlayerId(500), 1, best));
    EXPECT_GE(best.score, sharedAnswered);
    EXPECT_LE(best.score, sharedSent);
    std::printf("answered %d (own players %zu, exact %d), shared player: best %lld, highest answered %lld\n",
                answered.load(), acknowledged.size(), exact, static_cast<long long>(best.score),
                static_cast<long long>(sharedAnswered));
    ASSERT_TRUE(store->Best(PlayerId(77), 1, best));
    EXPECT_EQ(best.score, 1200);
    std::string problems;
    EXPECT_TRUE(store->Check(problems)) << problems;
}

// A file written before schema versions were kept (user_version 0, and the
// ranking index older servers made) is brought up to date on opening and
// keeps every row; --check then passes. A file from a newer server is
// refused, untouched.
TEST(Operations, SqliteFileFromBeforeVersionsMigrates) {
    TempDir dir;
    const std::string path = dir.path() + "/old.db";
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const std::string old = scores::sql::Schema(" WITHOUT ROWID", true) +
                            "INSERT INTO players VALUES ('" + PlayerId(1) + "', 'Old Timer    ', 3, 1000, 2000);"
                            "INSERT INTO best VALUES ('" + PlayerId(1) + "', 1, 4200, 400, 1500);"
                            "INSERT INTO best VALUES ('" + PlayerId(1) + "', 3, 99, 12, 1600);";
    ASSERT_EQ(sqlite3_exec(db, old.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    TempDir run;
    ServerProcess server(run.path(), "store = sqlite\nsqlite_path = " + path + "\n");
    ASSERT_GT(server.port(), 0) << server.Log();
    const Reply page = Get(server.port(), "/api/leaderboard?difficulty=1");
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(Has(page.body, "\"name\":\"Old Timer    \",\"score\":4200")) << page.body;
    EXPECT_EQ(server.Terminate(), 0);

    const std::string program = PLIM_BUILD_DIR "/plimwick-scores";
    const std::string conf = run.path() + "/scores.conf";
    EXPECT_EQ(Shell(program + " --config " + conf + " --check >" + run.path() + "/check.txt 2>&1"), 0);
    EXPECT_EQ(Shell("sqlite3 " + path + " 'PRAGMA user_version' | grep -qx " +
                    std::to_string(scores::kSchemaVersion)),
              0);
    // The ranking index the older server kept is gone: the places are kept
    // in memory, and the index would cost a written page per new best.
    EXPECT_NE(Shell("sqlite3 " + path + " \".indexes best\" | grep -q best_rank"), 0);

    // Written by a newer server: refused, and --check says so.
    ASSERT_EQ(Shell("sqlite3 " + path + " 'PRAGMA user_version = 99'"), 0);
    EXPECT_NE(Shell(program + " --config " + conf + " --check >/dev/null 2>&1"), 0);
    ServerProcess refused(run.path(), "store = sqlite\nsqlite_path = " + path + "\n");
    EXPECT_EQ(refused.port(), 0);
    EXPECT_TRUE(Has(refused.Log(), "newer server")) << refused.Log();
}

// --check finds what is wrong in a damaged store.
TEST(Operations, CheckFindsProblems) {
    TempDir dir;
    const std::string path = dir.path() + "/scores.db";
    {
        auto store = OpenDirect("store = sqlite\nsqlite_path = " + path + "\n");
        ASSERT_TRUE(store);
    }
    ASSERT_EQ(Shell("sqlite3 " + path + " \"INSERT INTO best VALUES ('" + PlayerId(5) + "', 1, 10, 1, 1)\""), 0);
    const std::string program = PLIM_BUILD_DIR "/plimwick-scores";
    WriteFile(dir.path() + "/check.conf", "sqlite_path = " + path + "\n");
    const std::string out = dir.path() + "/out.txt";
    EXPECT_NE(Shell(program + " --config " + dir.path() + "/check.conf --check >" + out + " 2>&1"), 0);
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_TRUE(Has(text, "bests of players that do not exist")) << text;
    WriteFile(dir.path() + "/missing.conf", "sqlite_path = " + dir.path() + "/nothing.db\n");
    EXPECT_NE(Shell(program + " --config " + dir.path() + "/missing.conf --check >/dev/null 2>&1"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/nothing.db")) << "a check never creates a store";
}

// Backups taken while the server takes reports, restored into a fresh
// store: sqlite3's .backup, and pg_dump into another database.
TEST(Operations, BackupAndRestore) {
    TempDir dir;
    const std::string path = dir.path() + "/scores.db";
    ServerProcess server(dir.path(), "store = sqlite\nsqlite_path = " + path +
                                         "\nreports_per_minute = 0\naccess_log = off\n");
    ASSERT_GT(server.port(), 0) << server.Log();
    for (int i = 0; i < 100; ++i) ASSERT_EQ(Get(server.port(), Report(i, "Saved", 1000 + i)).status, 200);
    std::atomic<bool> stop{false};
    std::thread load([&] {
        for (int i = 100; i < 5000 && !stop; ++i) Get(server.port(), Report(i, "During", 1000 + i));
    });
    const std::string copy = dir.path() + "/copy.db";
    const int backedUp = Shell("sqlite3 " + path + " \".timeout 5000\" \".backup " + copy + "\"");
    stop = true;
    load.join();
    ASSERT_EQ(backedUp, 0);
    EXPECT_EQ(server.Terminate(), 0);

    // Restored: the copy put where the store was, served by a new server.
    std::filesystem::remove(path);
    std::filesystem::remove(path + "-wal");
    std::filesystem::remove(path + "-shm");
    std::filesystem::copy_file(copy, path);
    ServerProcess restored(dir.path(), "store = sqlite\nsqlite_path = " + path + "\nreports_per_minute = 0\n");
    ASSERT_GT(restored.port(), 0) << restored.Log();
    const Reply player = Get(restored.port(), "/api/player?id=" + PlayerId(99));
    EXPECT_EQ(player.status, 200);
    EXPECT_TRUE(Has(player.body, "\"score\":1099")) << player.body;
    EXPECT_EQ(Get(restored.port(), Report(9999, "Restored", 5)).status, 200);
    EXPECT_EQ(restored.Terminate(), 0);
    auto store = OpenDirect("store = sqlite\nsqlite_path = " + path + "\n");
    ASSERT_TRUE(store);
    std::string problems;
    EXPECT_TRUE(store->Check(problems)) << problems;
    for (int i = 0; i < 100; ++i) {
        scores::GameBest best;
        ASSERT_TRUE(store->Best(PlayerId(i), 1, best));
        EXPECT_EQ(best.score, 1000 + i);
    }

    // PostgreSQL: pg_dump of a live database into a new one.
    ASSERT_TRUE(SharedPostgres().started()) << "the throwaway PostgreSQL server did not start";
    const std::string source = SharedPostgres().NewDatabase(), target = SharedPostgres().NewDatabase();
    ASSERT_FALSE(source.empty() || target.empty());
    TempDir pgDir;
    ServerProcess pgServer(pgDir.path(), "store = postgresql\npostgresql = " + source +
                                             "\nreports_per_minute = 0\naccess_log = off\n");
    ASSERT_GT(pgServer.port(), 0) << pgServer.Log();
    for (int i = 0; i < 100; ++i) ASSERT_EQ(Get(pgServer.port(), Report(i, "PgSaved", 2000 + i)).status, 200);
    const auto name = [](const std::string &conninfo) { return conninfo.substr(conninfo.rfind('=') + 1); };
    const std::string connect = "-h 127.0.0.1 -p " + std::to_string(SharedPostgres().port()) + " -U plim";
    ASSERT_EQ(Shell("pg_dump " + connect + " -Fc -f " + pgDir.path() + "/dump " + name(source)), 0);
    ASSERT_EQ(Shell("pg_restore " + connect + " -d " + name(target) + " " + pgDir.path() + "/dump"), 0);
    auto pgStore = OpenDirect("store = postgresql\npostgresql = " + target + "\n");
    ASSERT_TRUE(pgStore);
    EXPECT_TRUE(pgStore->Check(problems)) << problems;
    for (int i = 0; i < 100; ++i) {
        scores::GameBest best;
        ASSERT_TRUE(pgStore->Best(PlayerId(i), 1, best));
        EXPECT_EQ(best.score, 2000 + i);
    }
}

}  // namespace
