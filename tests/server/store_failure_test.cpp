// The SQLite store when the disk under it fails, with the whole server in
// this process on loopback. The failures come from a file layer of the
// test's own under SQLite (a VFS that passes everything to the system's
// and, when told to, fails writes as a full disk does, fails them as a
// broken disk does, or fails the flush to disk), so the cases run without
// root and reach failures no small tmpfs can make. (The full tmpfs itself,
// as root, is in operations_test.cpp.) In each case:
//   - every report while the disk fails is refused 503 with Retry-After,
//     never answered as stored;
//   - the health check says 503 with the cause; the page, the JSON API and
//     a request that needs no store go on answering 200;
//   - once the disk works again the health check and reports recover
//     without a restart;
//   - nothing answered before, during or after is lost, and the file is
//     whole (integrity check).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "server/config.h"
#include "server/report.h"
#include "server/service.h"
#include "server/store.h"
#include "tests/server/encode.h"
#include "tests/server/harness.h"

using namespace scorestest;

namespace {

enum class Failure { None, DiskFull, WriteError, FlushError };
std::atomic<Failure> gFailure{Failure::None};
std::atomic<int> gFailed{0};  // calls failed on purpose
std::string gFolder;          // only files in here fail

// The file layer: each open file wraps the system layer's own.
struct FailingFile {
    sqlite3_file base;  // first: SQLite sees a FailingFile as a sqlite3_file
    bool failing;       // in the test's folder
    sqlite3_file *real;  // the system layer's file, right after this struct
};

sqlite3_vfs *gReal = nullptr;
sqlite3_io_methods gMethods{};

sqlite3_file *Real(sqlite3_file *f) { return reinterpret_cast<FailingFile *>(f)->real; }
bool Failing(sqlite3_file *f) { return reinterpret_cast<FailingFile *>(f)->failing; }

int Write(sqlite3_file *f, const void *data, int amount, sqlite3_int64 offset) {
    if (Failing(f)) {
        const Failure now = gFailure.load();
        if (now == Failure::DiskFull || now == Failure::WriteError) {
            ++gFailed;
            return now == Failure::DiskFull ? SQLITE_FULL : SQLITE_IOERR_WRITE;
        }
    }
    return Real(f)->pMethods->xWrite(Real(f), data, amount, offset);
}

int Sync(sqlite3_file *f, int flags) {
    if (Failing(f) && gFailure.load() == Failure::FlushError) {
        ++gFailed;
        return SQLITE_IOERR_FSYNC;
    }
    return Real(f)->pMethods->xSync(Real(f), flags);
}

int Truncate(sqlite3_file *f, sqlite3_int64 size) {
    if (Failing(f) && gFailure.load() == Failure::WriteError) {
        ++gFailed;
        return SQLITE_IOERR_TRUNCATE;
    }
    return Real(f)->pMethods->xTruncate(Real(f), size);
}

int Open(sqlite3_vfs *vfs, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags) {
    auto *f = reinterpret_cast<FailingFile *>(file);
    f->real = reinterpret_cast<sqlite3_file *>(f + 1);
    f->failing = name && !gFolder.empty() && std::strncmp(name, gFolder.c_str(), gFolder.size()) == 0;
    f->base.pMethods = nullptr;
    const int rc = gReal->xOpen(gReal, name, f->real, flags, outFlags);
    if (f->real->pMethods == nullptr) return rc;  // nothing to close
    // Every call but the three above goes straight to the system layer's.
    static const bool made = [&] {
        const sqlite3_io_methods &m = *f->real->pMethods;
        gMethods = m;
        gMethods.xClose = [](sqlite3_file *g) { return Real(g)->pMethods->xClose(Real(g)); };
        gMethods.xRead = [](sqlite3_file *g, void *d, int n, sqlite3_int64 o) {
            return Real(g)->pMethods->xRead(Real(g), d, n, o);
        };
        gMethods.xWrite = Write;
        gMethods.xTruncate = Truncate;
        gMethods.xSync = Sync;
        gMethods.xFileSize = [](sqlite3_file *g, sqlite3_int64 *s) { return Real(g)->pMethods->xFileSize(Real(g), s); };
        gMethods.xLock = [](sqlite3_file *g, int l) { return Real(g)->pMethods->xLock(Real(g), l); };
        gMethods.xUnlock = [](sqlite3_file *g, int l) { return Real(g)->pMethods->xUnlock(Real(g), l); };
        gMethods.xCheckReservedLock = [](sqlite3_file *g, int *r) {
            return Real(g)->pMethods->xCheckReservedLock(Real(g), r);
        };
        gMethods.xFileControl = [](sqlite3_file *g, int op, void *a) {
            return Real(g)->pMethods->xFileControl(Real(g), op, a);
        };
        gMethods.xSectorSize = [](sqlite3_file *g) { return Real(g)->pMethods->xSectorSize(Real(g)); };
        gMethods.xDeviceCharacteristics = [](sqlite3_file *g) {
            return Real(g)->pMethods->xDeviceCharacteristics(Real(g));
        };
        gMethods.xShmMap = [](sqlite3_file *g, int page, int size, int extend, void volatile **p) {
            return Real(g)->pMethods->xShmMap(Real(g), page, size, extend, p);
        };
        gMethods.xShmLock = [](sqlite3_file *g, int offset, int n, int flags) {
            return Real(g)->pMethods->xShmLock(Real(g), offset, n, flags);
        };
        gMethods.xShmBarrier = [](sqlite3_file *g) { Real(g)->pMethods->xShmBarrier(Real(g)); };
        gMethods.xShmUnmap = [](sqlite3_file *g, int del) { return Real(g)->pMethods->xShmUnmap(Real(g), del); };
        gMethods.xFetch = [](sqlite3_file *g, sqlite3_int64 o, int n, void **p) {
            return Real(g)->pMethods->xFetch(Real(g), o, n, p);
        };
        gMethods.xUnfetch = [](sqlite3_file *g, sqlite3_int64 o, void *p) {
            return Real(g)->pMethods->xUnfetch(Real(g), o, p);
        };
        return true;
    }();
    (void)made;
    (void)vfs;
    f->base.pMethods = &gMethods;
    return rc;
}

// Made the default before the store opens anything.
void InstallFailingLayer() {
    static sqlite3_vfs vfs = [] {
        gReal = sqlite3_vfs_find(nullptr);
        sqlite3_vfs v = *gReal;
        v.zName = "plim-failing";
        v.szOsFile = static_cast<int>(sizeof(FailingFile)) + gReal->szOsFile;
        v.pNext = nullptr;
        v.xOpen = Open;
        return v;
    }();
    static const bool registered = sqlite3_vfs_register(&vfs, 1) == SQLITE_OK;
    ASSERT_TRUE(registered);
}

std::string ReportFor(int player, const std::string &name, std::int64_t easy) {
    std::string padded = name;
    padded.resize(13, ' ');
    return Target(Payload(PlayerId(player), padded, {{{easy, easy}, {}, {}}}));
}

bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// A counter's value on the metrics page (-1 when it is not there).
long long Counter(int port, const std::string &name) {
    const std::string body = Get(port, "/metrics").body;
    const size_t at = body.find("\n" + name + " ");
    return at == std::string::npos ? -1 : std::atoll(body.c_str() + at + name.size() + 2);
}

// The server in this process, on a free loopback port.
class InProcessServer {
public:
    explicit InProcessServer(const std::string &settings) {
        std::string error;
        EXPECT_TRUE(scores::ParseConfig(settings + "port = 0\nreports_per_minute = 0\naccess_log = off\n"
                                                    "refresh_ms = 200\nthreads = 4\n",
                                        config_, error))
            << error;
        store_ = scores::OpenStore(config_, error);
        EXPECT_TRUE(store_) << error;
        if (!store_) return;
        decoder_ = std::make_unique<scores::ReportDecoder>(kKeyword, 513, std::vector<int>{1}, scores::Limits{});
        service_ = std::make_unique<scores::ScoreService>(config_, *store_, *decoder_);
        EXPECT_TRUE(service_->Bind(error)) << error;
        thread_ = std::thread([this] { service_->Run(); });
    }
    ~InProcessServer() {
        if (service_) service_->Stop();
        if (thread_.joinable()) thread_.join();
    }
    int port() const { return service_ ? service_->Port() : 0; }

private:
    scores::Config config_;
    std::unique_ptr<scores::Store> store_;
    std::unique_ptr<scores::ReportDecoder> decoder_;
    std::unique_ptr<scores::ScoreService> service_;
    std::thread thread_;
};

struct Case {
    const char *name;
    Failure failure;
    const char *synchronous;
    const char *cause;  // in the health check's answer
};

void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }

class StoreFailure : public ::testing::TestWithParam<Case> {};

TEST_P(StoreFailure, RefusedWhileFailingNothingLostRecoversAfter) {
    const Case &c = GetParam();
    InstallFailingLayer();
    TempDir dir;
    gFolder = dir.path() + "/";
    gFailure = Failure::None;
    const std::string settings =
        "store = sqlite\nsqlite_path = " + dir.path() + "/scores.db\nsqlite_synchronous = " + c.synchronous + "\n";
    std::map<int, std::int64_t> answered;  // player -> best answered as stored
    int player = 0;
    {
        InProcessServer server(settings);
        const int port = server.port();
        ASSERT_GT(port, 0);
        for (; player < 30; ++player) {
            ASSERT_EQ(Get(port, ReportFor(player, "Before", 100 + player)).status, 200);
            answered[player] = 100 + player;
        }
        // A player already stored reports a higher score while the disk
        // fails: the score they had must stay.
        const int returning = 3;

        const std::string refusals = "plimwick_reports_total{outcome=\"store_failed\"}";
        const long long refusedBefore = Counter(port, refusals);
        gFailed = 0;
        gFailure = c.failure;
        for (int i = 0; i < 12; ++i, ++player) {
            const int who = i == 0 ? returning : player;
            const Reply r = Get(port, ReportFor(who, "During", 5000 + i));
            EXPECT_EQ(r.status, 503) << "report " << i << " while failing: " << r.head << r.body;
            EXPECT_TRUE(Has(r.head, "Retry-After:")) << r.head;
            EXPECT_NE(r.body.rfind("OnlineScores", 0), 0u) << "a refusal must not read as tables";
        }
        EXPECT_GT(gFailed.load(), 0) << "the store never reached the disk";
        const Reply health = Get(port, "/healthz");
        EXPECT_EQ(health.status, 503) << health.body;
        EXPECT_TRUE(Has(health.body, c.cause)) << health.body;
        EXPECT_TRUE(Has(health.head, "Retry-After:")) << health.head;
        // Reading goes on.
        const Reply page = Get(port, "/");
        EXPECT_EQ(page.status, 200);
        EXPECT_TRUE(Has(page.body, "Before"));
        const Reply api = Get(port, "/api/leaderboard?difficulty=1&limit=5");
        EXPECT_EQ(api.status, 200) << api.body;
        EXPECT_TRUE(Has(api.body, "\"score\":129")) << api.body;  // the best stored before
        EXPECT_EQ(Get(port, "/nothing-here").status, 404);
        EXPECT_EQ(Counter(port, refusals), refusedBefore + 12);

        gFailure = Failure::None;
        // The writer tries a small write about once a second when idle.
        bool back = false;
        for (int i = 0; i < 100 && !back; ++i) {
            back = Get(port, "/healthz").status == 200;
            if (!back) usleep(100000);
        }
        EXPECT_TRUE(back) << "the health check never recovered";
        for (int i = 0; i < 20; ++i, ++player) {
            ASSERT_EQ(Get(port, ReportFor(player, "After", 200 + i)).status, 200);
            answered[player] = 200 + i;
        }
    }

    // Read back through the plain system layer: every answered report is in
    // the file, the returning player's stored score is untouched, and the
    // file is whole.
    gFolder.clear();
    scores::Config config;
    std::string error;
    ASSERT_TRUE(scores::ParseConfig(settings, config, error)) << error;
    auto store = scores::OpenStore(config, error);
    ASSERT_TRUE(store) << error;
    int found = 0;
    for (const auto &[p, score] : answered) {
        scores::GameBest best;
        if (store->Best(PlayerId(p), 1, best) && best.score == score) ++found;
    }
    EXPECT_EQ(found, static_cast<int>(answered.size()));
    std::string problems;
    EXPECT_TRUE(store->Check(problems)) << problems;
}

INSTANTIATE_TEST_SUITE_P(Disk, StoreFailure,
                         ::testing::Values(Case{"full", Failure::DiskFull, "normal", "database or disk is full"},
                                           Case{"broken", Failure::WriteError, "normal", "disk I/O error"},
                                           Case{"unflushed", Failure::FlushError, "full", "disk I/O error"}),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

}  // namespace
