// The game's online score client against the real score server,
// plimwick-scores, on loopback: reports land, replies fill the online
// mirror, and one exchange at a time.
#include "tests/game/online_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using onlinetest::Online;

// plimwick-scores on 127.0.0.1, on a port it picks, with its scores in a
// fresh database and the keyword from the game's own settings file. Stopped
// (SIGTERM, then SIGKILL) when this goes away.
class ScoreServer {
public:
    // Writes a config for the server, starts it with its standard output on a pipe, and reads the
    // port from its first line. If the pipe, the spawn or that line fails, port_ stays 0, and
    // SetUp's ASSERT_GT stops the test.
    ScoreServer(const std::string &folder, const std::string &keywordFile) {
        const std::string config = folder + "/scores.conf";
        // The database and the config live in the test's folder. A second ScoreServer made on the
        // same folder therefore finds the scores already stored. Port 0 leaves the choice of port
        // to the server.
        std::ofstream(config) << "listen = 127.0.0.1\nport = 0\nsqlite_path = " << folder
                              << "/scores.db\nkeyword_file = " << keywordFile
                              << "\nreports_per_minute = 0\nrefresh_ms = 0\naccess_log = off\n";
        int out[2];
        // On failure nothing has been started: pid_ and out_ stay -1 and Stop does nothing.
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Only the duplicate on descriptor 1 survives into the child, because dup2 clears
        // close-on-exec there while both pipe ends keep it. Stderr is discarded so the test output
        // stays quiet.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const char *argv[] = {PLIM_SCORE_SERVER, "--config", config.c_str(), nullptr};
        // posix_spawn takes a non-const argv, hence the cast. A failed spawn leaves pid_ at -1, so
        // the read below is skipped and Stop kills nothing.
        if (posix_spawn(&pid_, PLIM_SCORE_SERVER, &actions, nullptr, const_cast<char **>(argv), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        out_ = out[0];
        // "plimwick-scores listening on 127.0.0.1:PORT (store: sqlite)"
        const std::string said = pid_ > 0 ? nettest::ReadFirstLine(out_, 20000) : std::string();
        const std::string mark = "listening on 127.0.0.1:";
        auto at = said.find(mark);
        // atoi stops at the first non-digit, so "...127.0.0.1:40123 (store: sqlite)" gives 40123.
        // Without the mark, port_ stays 0.
        if (at != std::string::npos) port_ = std::atoi(said.c_str() + at + mark.size());
    }
    ~ScoreServer() { Stop(); }
    ScoreServer(const ScoreServer &) = delete;
    ScoreServer &operator=(const ScoreServer &) = delete;

    int Port() const { return port_; }
    // SIGTERM first, then up to 500 polls 10 ms apart (about 5 s) before SIGKILL and a blocking
    // wait. Resetting pid_ and out_ makes a second call, as from the destructor after an explicit
    // Stop, do nothing.
    void Stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            for (int i = 0; i < 500 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) ::usleep(10000);
            // If the loop already reaped the child, this waitpid returns -1 rather than 0, so a
            // finished server is never sent SIGKILL.
            if (::waitpid(pid_, &status, WNOHANG) == 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
            }
            pid_ = -1;
        }
        if (out_ >= 0) ::close(out_);
        out_ = -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int port_ = 0;
};

class OnlineServer : public Online {
protected:
    void SetUp() override {
        Online::SetUp();
        // The server reads the game's online.cfg from data_, so it starts after the base set-up.
        // PointAt then aims the client at the port the server chose.
        server_ = std::make_unique<ScoreServer>(data_.str(), data_.str() + "/online.cfg");
        ASSERT_GT(server_->Port(), 0) << "plimwick-scores did not start";
        PointAt(server_->Port());
    }
    void TearDown() override {
        Online::TearDown();
        server_.reset();
    }

    // Best score and its scoring events of game type t.
    static void Best(int t, int score, int events) {
        // Game type t keeps its best score at slot 20*t and its event count ten slots later. For t
        // = 2 those are slots 40 and 50. The mirror bb_uzar_UZAR_OnScore uses the same 20*t base,
        // with ranks at +0 to +4.
        bb_uzar_UZAR_Score[20 * t] = score;
        bb_uzar_UZAR_Score[20 * t + 10] = events;
    }

    std::unique_ptr<ScoreServer> server_;
};

TEST_F(OnlineServer, AReportLandsAndTheReplyFillsTheMirror) {
    Best(1, 1500, 12);
    Best(2, 20, 3);
    Best(3, 7000, 70);
    app_.p_SendScores(0);
    ASSERT_NE(app_.m__webRequest, nullptr);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(bb_uzar_UZAR_WebReceived.StartsWith("OnlineScores{")) << bb_uzar_UZAR_WebReceived.ToUtf8();
    EXPECT_EQ(bb_uzar_UZAR_OnlineBoard, 1);
    EXPECT_EQ(bb_uzar_UZAR_CanSend, 1);
    const String name = bb_uzar_MyName();
    const int scores[] = {1500, 20, 7000};
    for (int t = 1; t <= 3; ++t) {
        EXPECT_EQ(bb_uzar_UZAR_OnScore[20 * t], scores[t - 1]) << t;
        // '{' stands between the fields of a report, so a '{' in the name is expected back as a
        // space.
        EXPECT_EQ(bb_uzar_UZAR_OnName[20 * t].Trim(), name.Replace("{", " ").Trim()) << t;
        for (int k = 1; k < 5; ++k) {
            EXPECT_EQ(bb_uzar_UZAR_OnScore[20 * t + k], 0) << t << " " << k;
        }
    }

    // Another player, reported the same way, ranks by score.
    SetName("Cleo");
    // A different user ID gives the server a second player rather than a new report for the first.
    bb_uzar_UZAR_UserIDB = 123456789;
    Best(1, 3000, 30);
    Best(2, 0, 0);
    Best(3, 10, 1);
    app_.p_SendScores(0);
    ASSERT_TRUE(Settle());
    // Type 1: 3000 above the earlier 1500, at slots 20 and 21. Type 2: Cleo's 0 does not displace
    // the earlier 20 at slot 40. Type 3: 7000 stays above 10, at slots 60 and 61.
    EXPECT_EQ(bb_uzar_UZAR_OnScore[20], 3000);
    EXPECT_EQ(bb_uzar_UZAR_OnScore[21], 1500);
    EXPECT_EQ(bb_uzar_UZAR_OnScore[40], 20);
    EXPECT_EQ(bb_uzar_UZAR_OnScore[60], 7000);
    EXPECT_EQ(bb_uzar_UZAR_OnScore[61], 10);
    EXPECT_EQ(bb_uzar_UZAR_OnName[20].Trim(), String("Cleo"));
    EXPECT_EQ(bb_uzar_UZAR_OnName[21].Trim(), String("Ann Bo"));
}

TEST_F(OnlineServer, ANameNeverEnteredSendsNothing) {
    // "Name" counts as a name never entered: no request is made, and the board flag stays 0.
    SetName("Name");
    Best(1, 1500, 12);
    app_.p_SendScores(0);
    EXPECT_EQ(app_.m__webRequest, nullptr);
    EXPECT_EQ(bb_uzar_UZAR_CanSend, 1);
    EXPECT_EQ(bb_uzar_UZAR_OnlineBoard, 0);
}

TEST_F(OnlineServer, AReportWhileOneIsInFlightIsDroppedThenSentAfterTheReply) {
    Best(1, 1500, 12);
    app_.p_SendScores(0);
    c_HttpRequest *first = app_.m__webRequest;
    ASSERT_NE(first, nullptr);
    // A new best meanwhile, and a resume that allows sending again: still
    // the first exchange only.
    Best(1, 2500, 20);
    app_.p_SendScores(0);
    // Setting the flag by hand plays the part of a resume; the request must still be the first
    // one.
    bb_uzar_UZAR_CanSend = 1;
    app_.p_SendScores(0);
    EXPECT_EQ(app_.m__webRequest, first);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(bb_uzar_UZAR_OnScore[20], 1500) << "the dropped report never went";
    // Only this later call carries the 2500, so the dropped report is not queued anywhere.
    app_.p_SendScores(0);
    ASSERT_NE(app_.m__webRequest, nullptr);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(bb_uzar_UZAR_OnScore[20], 2500);
}

TEST_F(OnlineServer, AFailedRequestAllowsSendingAgain) {
    Best(1, 1500, 12);
    app_.p_SendScores(0);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(bb_uzar_UZAR_OnScore[20], 1500);
    // The request below still starts but cannot connect. Afterwards sending is allowed again and
    // the received text is empty.
    server_->Stop();
    Best(1, 1600, 12);
    app_.p_SendScores(0);
    ASSERT_NE(app_.m__webRequest, nullptr);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(bb_uzar_UZAR_CanSend, 1);
    EXPECT_EQ(bb_uzar_UZAR_WebReceived, String());
    EXPECT_EQ(bb_uzar_UZAR_OnScore[20], 1500) << "the mirror keeps the last good table";
    EXPECT_EQ(bb_uzar_UZAR_OnlineBoard, 1);

    // A server again (its database kept), and the next report goes through.
    server_ = std::make_unique<ScoreServer>(data_.str(), data_.str() + "/online.cfg");
    ASSERT_GT(server_->Port(), 0);
    PointAt(server_->Port());
    app_.p_SendScores(0);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(bb_uzar_UZAR_OnScore[20], 1600);
}

TEST_F(OnlineServer, AReportWithAnotherKeywordIsRefusedAndChangesNothing) {
    Best(1, 1500, 12);
    app_.p_SendScores(0);
    ASSERT_TRUE(Settle());
    // Only the client's keyword changes; the server keeps the one from online.cfg.
    bb_uzar_SetKeyword("Not The Keyword The Server Knows");
    Best(1, 9000, 90);
    app_.p_SendScores(0);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(bb_uzar_UZAR_CanSend, 1);
    EXPECT_FALSE(bb_uzar_UZAR_WebReceived.StartsWith("OnlineScores"));
    EXPECT_EQ(bb_uzar_UZAR_OnScore[20], 1500);
}

}  // namespace
