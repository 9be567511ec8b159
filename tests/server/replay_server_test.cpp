// Replays on the real server program, on loopback: a game played by the
// simulator's bot through the real update path is reported, uploaded and
// verified by the verifier child; a forged report without a replay stays
// unverified and out of the verified ranking; tampered and damaged uploads
// are refused or found not to reproduce; a replay that would run for hours
// meets the verifier's CPU limit; a verifier killed mid-replay leaves its
// job to be tried again.
#include <gtest/gtest.h>

#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "game/replay_format.h"
#include "tests/server/harness.h"

namespace {

using namespace scorestest;

// An upload as the game sends it: the body with its length (or a claimed
// one, or none), then the end of the stream.
Reply Post(int port, const std::string &path, const std::string &body, bool withLength = true,
           std::size_t claimedLength = 0) {
    std::string headers = "Content-Type: application/octet-stream\r\n";
    if (withLength) headers += "Content-Length: " + std::to_string(claimedLength ? claimedLength : body.size()) + "\r\n";
    Request request;
    request.method = "POST";
    request.target = path;
    request.headers = headers;
    request.body = body;
    request.endWrites = true;
    return Exchange(port, request);
}

// A whole game played by the simulator's bot, recorded through the real
// update path.
std::string RecordedGame(const std::string &folder, int difficulty, int seed) {
    const std::string file = folder + "/game-" + std::to_string(seed) + ".plwr";
    const std::string command = std::string(PLIM_BUILD_DIR) + "/plimwick-sim --plain --difficulty " +
                                std::to_string(difficulty) + " --seed " + std::to_string(seed) +
                                " --levels 3 --record " + file + " > /dev/null";
    if (std::system(command.c_str()) != 0) return {};
    return ReadFile(file);
}

std::string Bytes(const std::vector<std::uint8_t> &v) { return std::string(v.begin(), v.end()); }
std::vector<std::uint8_t> Vec(const std::string &s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

std::array<Best, 3> BestOf(const replay::Replay &r) {
    std::array<Best, 3> best{};
    best[static_cast<std::size_t>(r.difficulty - 1)] = {r.score, r.events};
    return best;
}

// Where a replay's verification stands, after waiting (bounded) for it.
std::string VerdictOf(int port, const std::string &id, int seconds = 120) {
    std::string text;
    for (int i = 0; i < seconds * 10; ++i) {
        const Reply r = Get(port, "/replays/" + id + "/verdict");
        text = r.body;
        while (!text.empty() && text.back() == '\n') text.pop_back();
        if (r.status == 200 && text != "queued" && text != "running") return text;
        usleep(100000);
    }
    return text;
}

std::string Upload(int port, const std::string &bytes) {
    const Reply r = Post(port, "/replays", bytes);
    EXPECT_EQ(r.status, 202) << r.body;
    std::string id = r.body;
    while (!id.empty() && id.back() == '\n') id.pop_back();
    return id;
}

class ReplayServer : public ::testing::Test {
protected:
    std::unique_ptr<ServerProcess> Start(const std::string &extra) {
        auto server = std::make_unique<ServerProcess>(dir_.path(),
                                                      "sqlite_path = " + dir_.path() + "/scores.db\nrefresh_ms = 0\n"
                                                      "verifier = " PLIM_BUILD_DIR "/plimwick-verify\n" + extra);
        EXPECT_GT(server->port(), 0) << server->Log();
        return server;
    }
    TempDir dir_;
};

TEST_F(ReplayServer, AReportedGameIsVerifiedAndAForgedOneIsNot) {
    const std::string game = RecordedGame(dir_.path(), 3, 31);
    ASSERT_FALSE(game.empty());
    replay::Replay r;
    ASSERT_EQ(replay::Decode(Vec(game), r), replay::ReadError::None);
    ASSERT_GT(r.score, 0);

    auto server = Start("ranking = verified\n");
    const int port = server->port();
    // The report the game sends first, then its replay.
    ASSERT_EQ(Get(port, Target(Payload(r.playerId, "Replayed     ", BestOf(r)))).status, 200);
    // A forged report: right scramble, a score above it, no replay.
    ASSERT_EQ(Get(port, Target(Payload(PlayerId(666), "Forger       ", {{{0, 0}, {r.score + 5000, 900}, {0, 0}}})))
                  .status,
              200);
    const std::string id = Upload(port, game);
    EXPECT_EQ(VerdictOf(port, id), "verified") << server->Log();

    // The file comes back as it was sent.
    const Reply file = Get(port, "/replays/" + id);
    ASSERT_EQ(file.status, 200);
    EXPECT_EQ(file.body, game);

    // Only the proven score is ranked.
    const Reply page = Get(port, "/");
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("Replayed"), std::string::npos) << page.body;
    EXPECT_EQ(page.body.find("Forger"), std::string::npos) << page.body;
    const Reply table = Get(port, Target(Payload(PlayerId(7), "Onlooker     ", {})));
    EXPECT_NE(table.body.find("Replayed"), std::string::npos);
    EXPECT_EQ(table.body.find("Forger"), std::string::npos);
    server.reset();

    // With every score ranked, the forger shows again.
    server = Start("ranking = all\n");
    const Reply all = Get(server->port(), "/");
    EXPECT_NE(all.body.find("Forger"), std::string::npos);
    EXPECT_NE(all.body.find("Replayed"), std::string::npos);
    // Only the proven score carries the mark that links its replay.
    const std::size_t forger = all.body.find("Forger"), replayed = all.body.find("Replayed");
    const std::size_t mark = all.body.find("href=\"/replays/" + id + "\"");
    ASSERT_NE(mark, std::string::npos) << all.body;
    EXPECT_GT(mark, replayed);
    EXPECT_EQ(all.body.find("href=\"/replays/", forger), mark > forger ? mark : std::string::npos);
    EXPECT_EQ(all.body.find("class=\"verified\""), all.body.rfind("class=\"verified\""));
    // ... and the browser game that watches it.
    EXPECT_EQ(all.body.find("href=\"/play/?replay="), all.body.find("href=\"/play/?replay=" + id + "\""));
    EXPECT_GT(all.body.find("href=\"/play/?replay=" + id + "\""), mark);
    EXPECT_EQ(all.body.find("href=\"/play/?replay="), all.body.rfind("href=\"/play/?replay="));
    // The API marks the same.
    const Reply hard = Get(server->port(), "/api/leaderboard?difficulty=3");
    EXPECT_NE(hard.body.find("\"verified\":true,\"replay\":\"/replays/" + id + "\",\"watch\":\"/play/?replay=" + id +
                             "\"}"),
              std::string::npos)
        << hard.body;
    const Reply normal = Get(server->port(), "/api/leaderboard?difficulty=2");
    EXPECT_NE(normal.body.find("\"verified\":false}"), std::string::npos) << normal.body;
    EXPECT_EQ(normal.body.find("\"verified\":true"), std::string::npos) << normal.body;
}

TEST_F(ReplayServer, TamperedAndDamagedReplaysAreRefusedOrDoNotReproduce) {
    const std::string game = RecordedGame(dir_.path(), 3, 8);
    ASSERT_FALSE(game.empty());
    replay::Replay r;
    ASSERT_EQ(replay::Decode(Vec(game), r), replay::ReadError::None);
    auto server = Start("replay_max_bytes = 65536\n");
    const int port = server->port();

    // Claims a better score than its own game reached, checksum and all:
    // reported as the player's best, but the rules say otherwise.
    replay::Replay inflated = r;
    inflated.score += 1000;
    ASSERT_EQ(Get(port, Target(Payload(r.playerId, "Inflater     ", BestOf(inflated)))).status, 200);
    EXPECT_EQ(VerdictOf(port, Upload(port, Bytes(replay::Encode(inflated)))), "does not reproduce");

    replay::Replay reseeded = r;
    reseeded.seed ^= 0x40;
    EXPECT_EQ(VerdictOf(port, Upload(port, Bytes(replay::Encode(reseeded)))), "does not reproduce");

    replay::Replay foreign = r;
    foreign.rules ^= 1;
    EXPECT_EQ(VerdictOf(port, Upload(port, Bytes(replay::Encode(foreign)))), "rules version unknown");

    // A sound replay of a score that is not the player's best.
    EXPECT_EQ(VerdictOf(port, Upload(port, game)), "reproduces, not the reported score");

    struct Case {
        const char *what;
        std::string body;
        int status;
        bool withLength = true;
        std::size_t claimed = 0;
    };
    std::string flipped = game;
    flipped[30] ^= 0x20;
    const Case cases[] = {
        {"empty", "", 400},
        {"a score report", "OnlineScores{", 400},
        {"cut short", game.substr(0, game.size() - 9), 400},
        {"edited, old checksum", flipped, 400},
        {"past the size limit", std::string(70000, 'x'), 413},
        {"claims to be huge", "PLWKRPLY", 413, true, 50u << 20},
        {"no length", game, 400, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Reply reply = Post(port, "/replays", c.body, c.withLength, c.claimed);
        EXPECT_EQ(reply.status, c.status) << reply.body;
    }
    EXPECT_EQ(Get(port, "/replays/999999").status, 404);
    EXPECT_EQ(Get(port, "/replays/abc").status, 404);
    EXPECT_TRUE(server->Alive());
}

// The children of a process, from /proc.
std::vector<pid_t> Children(pid_t parent) {
    std::vector<pid_t> out;
    DIR *tasks = opendir(("/proc/" + std::to_string(parent) + "/task").c_str());
    if (!tasks) return out;
    while (dirent *t = readdir(tasks)) {
        if (t->d_name[0] == '.') continue;
        std::ifstream in("/proc/" + std::to_string(parent) + "/task/" + t->d_name + "/children");
        for (pid_t pid; in >> pid;) out.push_back(pid);
    }
    closedir(tasks);
    return out;
}

TEST_F(ReplayServer, AGameOfHoursMeetsTheUpdateCapAndAKilledVerifierIsRetried) {
    // Seven hours of pause inside a real game: a well-formed file that asks
    // for millions of updates.
    replay::Replay r;
    const std::string game = RecordedGame(dir_.path(), 3, 5);
    ASSERT_EQ(replay::Decode(Vec(game), r), replay::ReadError::None);
    r.inputs.insert(r.inputs.begin() + 10, 7u * 60 * 60 * 60, replay::Input{false, 0, false});
    const std::string hours = Bytes(replay::Encode(r));
    EXPECT_LT(hours.size(), 4096u);

    auto server = Start("verifier_max_updates = 216000\n");
    EXPECT_EQ(VerdictOf(server->port(), Upload(server->port(), hours)), "damaged");

    // A verifier killed from outside while it plays: the job goes back to
    // the queue and is judged on a later try.
    server.reset();
    server = Start("verifier_cpu_seconds = 600\n");
    const std::string second = Upload(server->port(), hours);
    pid_t killed = 0;
    for (int i = 0; i < 400 && !killed; ++i) {
        usleep(25000);
        for (pid_t child : Children(server->pid())) {
            kill(child, SIGKILL);
            killed = child;
        }
    }
    ASSERT_NE(killed, 0) << "no verifier was seen running";
    EXPECT_EQ(VerdictOf(server->port(), second, 600), "reproduces, not the reported score") << server->Log();
    EXPECT_NE(server->Log().find("queued again"), std::string::npos) << server->Log();
}

// The lines "replay ID: verdict" a server's verifiers wrote, by id.
std::map<std::string, int> Judged(const std::string &log) {
    std::map<std::string, int> seen;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("replay ", 0) != 0 || line.find("queued again") != std::string::npos) continue;
        seen[line.substr(7, line.find(':') - 7)] += 1;
    }
    return seen;
}

TEST(ReplayServerPostgres, TwoServersShareTheQueue) {
    Postgres postgres;
    ASSERT_TRUE(postgres.started()) << "the throwaway PostgreSQL server did not start";
    const std::string conninfo = postgres.NewDatabase();
    ASSERT_FALSE(conninfo.empty());
    TempDir a, b;
    const std::string common = "store = postgresql\npostgresql = " + conninfo +
                               "\nrefresh_ms = 0\nverifier = " PLIM_BUILD_DIR "/plimwick-verify\n";
    std::vector<std::string> games;
    for (int seed : {31, 8, 5}) games.push_back(RecordedGame(a.path(), 3, seed));
    for (const std::string &g : games) ASSERT_FALSE(g.empty());

    // The first server only takes uploads; the second verifies them.
    {
        ServerProcess front(a.path(), common + "verifiers = 0\n");
        ServerProcess back(b.path(), common + "verifiers = 1\n");
        ASSERT_GT(front.port(), 0) << front.Log();
        ASSERT_GT(back.port(), 0) << back.Log();
        replay::Replay r;
        ASSERT_EQ(replay::Decode(Vec(games[0]), r), replay::ReadError::None);
        ASSERT_EQ(Get(front.port(), Target(Payload(r.playerId, "Shared       ", BestOf(r)))).status, 200);
        const std::string id = Upload(front.port(), games[0]);
        EXPECT_EQ(VerdictOf(front.port(), id), "verified") << back.Log();
        EXPECT_EQ(Judged(back.Log()).count(id), 1u) << back.Log();
        EXPECT_TRUE(Judged(front.Log()).empty());
    }

    // Both verify: every replay judged once, by one of them.
    ServerProcess one(a.path(), common + "verifiers = 1\n");
    ServerProcess two(b.path(), common + "verifiers = 2\n");
    std::vector<std::string> ids;
    for (int round = 0; round < 3; ++round)
        for (const std::string &g : games) ids.push_back(Upload(round % 2 ? one.port() : two.port(), g));
    // The first game is its player's reported best; the others were never
    // reported.
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(VerdictOf(one.port(), ids[i]), i % games.size() == 0 ? "verified" : "reproduces, not the reported score");
    std::map<std::string, int> judged = Judged(one.Log());
    for (const auto &[id, n] : Judged(two.Log())) judged[id] += n;
    for (const std::string &id : ids) EXPECT_EQ(judged[id], 1) << id;
    // The API marks the proven score with its newest verified replay, and
    // not a forged one beside it (all rows' marks asked in one query).
    ASSERT_EQ(Get(one.port(), Target(Payload(PlayerId(666), "Forger       ", {{{0, 0}, {0, 0}, {50000, 900}}})))
                  .status,
              200);
    const Reply hard = Get(two.port(), "/api/leaderboard?difficulty=3");
    EXPECT_NE(hard.body.find("\"name\":\"Shared       \""), std::string::npos) << hard.body;
    EXPECT_NE(hard.body.find("\"verified\":true,\"replay\":\"/replays/" + ids[6] + "\""), std::string::npos)
        << hard.body;
    EXPECT_NE(hard.body.find("\"name\":\"Forger       \",\"score\":50000,"), std::string::npos) << hard.body;
    EXPECT_NE(hard.body.find("\"verified\":false}"), std::string::npos) << hard.body;

    // A verifier killed mid-replay, whichever server ran it: the job is
    // taken up again and judged.
    replay::Replay r;
    ASSERT_EQ(replay::Decode(Vec(games[1]), r), replay::ReadError::None);
    r.inputs.insert(r.inputs.begin() + 10, 7u * 60 * 60 * 60, replay::Input{false, 0, false});
    const std::string hours = Upload(one.port(), Bytes(replay::Encode(r)));
    pid_t killed = 0;
    for (int i = 0; i < 400 && !killed; ++i) {
        usleep(25000);
        for (ServerProcess *server : {&one, &two})
            for (pid_t child : Children(server->pid())) {
                kill(child, SIGKILL);
                killed = child;
            }
    }
    ASSERT_NE(killed, 0) << "no verifier was seen running";
    EXPECT_EQ(VerdictOf(two.port(), hours, 600), "reproduces, not the reported score");
    EXPECT_NE((one.Log() + two.Log()).find("queued again"), std::string::npos);
}

}  // namespace
