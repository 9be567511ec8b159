// The score server behind the nginx site it ships (server/nginx/), with a
// real nginx started by the test on loopback ports. Clients come from
// different loopback addresses (127.0.0.2, 127.0.0.3 ...), so the test can
// tell whether the server sees the player's address or the proxy's: with
// trusted_proxies naming nginx, each player has a report limit of their own
// and the log names the player; a client cannot pick its address by sending
// X-Forwarded-For itself, through nginx or straight to the server.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/server/harness.h"

using namespace scorestest;

namespace {

// One HTTP/1.0 request from a given loopback address.
Reply GetFrom(const char *source, int port, const std::string &target, const std::string &headers = "") {
    return Get(port, target, "GET", "HTTP/1.0", headers, source);
}

// nginx with the shipped site, its ports moved to the test's, run in the
// foreground by the test and stopped at the end of its scope.
class Nginx {
public:
    Nginx(const std::string &folder, int serverPort) : folder_(folder) {
        port_ = FreePort();
        std::string site = ReadFile(PLIM_SOURCE_DIR "/server/nginx/plimwick-scores");
        site = std::regex_replace(site, std::regex("server 127\\.0\\.0\\.1:8513;"),
                                  "server 127.0.0.1:" + std::to_string(serverPort) + ";");
        site = std::regex_replace(site, std::regex("listen 80;"), "listen 127.0.0.1:" + std::to_string(port_) + ";");
        site = std::regex_replace(site, std::regex("listen \\[::\\]:80;\n"), "");
        WriteFile(folder + "/site.conf", site);
        const std::string user = geteuid() == 0 ? "user root root;\n" : "";
        WriteFile(folder + "/nginx.conf",
                  user + "worker_processes 1;\npid " + folder + "/nginx.pid;\nerror_log " + folder +
                      "/error.log;\nevents { worker_connections 256; }\nhttp {\n  access_log " + folder +
                      "/access.log;\n  client_body_temp_path " + folder + "/body;\n  proxy_temp_path " + folder +
                      "/proxy;\n  fastcgi_temp_path " + folder + "/fastcgi;\n  uwsgi_temp_path " + folder +
                      "/uwsgi;\n  scgi_temp_path " + folder + "/scgi;\n  include " + folder + "/site.conf;\n}\n");
        pid_ = fork();
        if (pid_ == 0) {
            const int out = open((folder + "/nginx.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            execl("/usr/sbin/nginx", "nginx", "-p", folder.c_str(), "-c", (folder + "/nginx.conf").c_str(), "-g",
                  "daemon off;", static_cast<char *>(nullptr));
            _exit(127);
        }
        // Up once it answers.
        for (int i = 0; i < 200 && !up_; ++i) {
            up_ = Get(port_, "/healthz").status > 0;
            if (!up_) usleep(50000);
        }
    }
    ~Nginx() {
        if (pid_ > 0) {
            kill(pid_, SIGQUIT);
            for (int i = 0; i < 200; ++i) {
                if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
                usleep(25000);
            }
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Nginx(const Nginx &) = delete;
    Nginx &operator=(const Nginx &) = delete;
    bool up() const { return up_; }
    int port() const { return port_; }
    std::string Errors() const { return ReadFile(folder_ + "/nginx.out") + ReadFile(folder_ + "/error.log"); }

private:
    std::string folder_;
    int port_ = 0;
    pid_t pid_ = -1;
    bool up_ = false;
};

std::string Report(int player) {
    return Target(Payload(PlayerId(player), "Proxied      ", {{{100 + player, 10 + player}, {}, {}}}));
}

TEST(BehindNginx, ThePlayersAddressCountsNotTheProxys) {
    if (access("/usr/sbin/nginx", X_OK) != 0) GTEST_SKIP() << "nginx is not installed (Debian package nginx-light)";
    TempDir dir, proxyDir;
    ServerProcess server(dir.path(), "store = sqlite\nsqlite_path = " + dir.path() +
                                         "/scores.db\nreports_per_minute = 1\nreport_burst = 2\n"
                                         "trusted_proxies = 127.0.0.1\nrefresh_ms = 0\n");
    ASSERT_GT(server.port(), 0) << server.Log();
    Nginx nginx(proxyDir.path(), server.port());
    ASSERT_TRUE(nginx.up()) << nginx.Errors();
    const int front = nginx.port();

    // Reports as the game sends them (both paths), the page, the API and the
    // health check, all through nginx.
    const Reply first = GetFrom("127.0.0.2", front, Report(1));
    ASSERT_EQ(first.status, 200) << first.body << nginx.Errors();
    EXPECT_EQ(first.body.rfind("OnlineScores", 0), 0u);
    std::string single = Report(2);
    single.erase(0, 1);  // "/Scores.php?..."
    EXPECT_EQ(GetFrom("127.0.0.2", front, single).status, 200);
    EXPECT_EQ(GetFrom("127.0.0.3", front, "/").status, 200);
    EXPECT_NE(GetFrom("127.0.0.3", front, "/api/leaderboard?difficulty=1").body.find("\"score\":102"),
              std::string::npos);
    EXPECT_EQ(GetFrom("127.0.0.3", front, "/healthz").body, "ok\n");

    // 127.0.0.2 has used its burst of two; 127.0.0.3 has a limit of its
    // own, as if the proxy were not there.
    EXPECT_EQ(GetFrom("127.0.0.2", front, Report(3)).status, 429);
    EXPECT_EQ(GetFrom("127.0.0.3", front, Report(4)).status, 200);
    // Naming another address does not help: nginx replaces the header.
    EXPECT_EQ(GetFrom("127.0.0.2", front, Report(5), "X-Forwarded-For: 127.0.0.9\r\n").status, 429);
    EXPECT_EQ(GetFrom("127.0.0.4", front, Report(6), "X-Forwarded-For: 127.0.0.2\r\n").status, 200);
    // Nor does sending it to the server directly from an address that is
    // not a trusted proxy.
    EXPECT_EQ(GetFrom("127.0.0.5", server.port(), Report(7), "X-Forwarded-For: 127.0.0.9\r\n").status, 200);
    EXPECT_EQ(GetFrom("127.0.0.5", server.port(), Report(8), "X-Forwarded-For: 127.0.0.10\r\n").status, 200);
    EXPECT_EQ(GetFrom("127.0.0.5", server.port(), Report(9), "X-Forwarded-For: 127.0.0.11\r\n").status, 429);

    // The metrics: only for the machine itself, through the proxy too.
    EXPECT_EQ(GetFrom("127.0.0.1", front, "/metrics").status, 200);
    EXPECT_EQ(GetFrom("127.0.0.2", front, "/metrics").status, 403);

    // The log names the players, never the proxy for them.
    EXPECT_EQ(server.Terminate(), 0);
    const std::string log = server.Log();
    EXPECT_NE(log.find(" 127.0.0.2 GET //Scores.php 200"), std::string::npos) << log;
    EXPECT_NE(log.find(" 127.0.0.2 GET //Scores.php 429"), std::string::npos) << log;
    EXPECT_NE(log.find(" 127.0.0.3 GET / 200"), std::string::npos) << log;
    EXPECT_NE(log.find(" 127.0.0.4 GET //Scores.php 200"), std::string::npos) << log;
    EXPECT_NE(log.find(" 127.0.0.5 GET //Scores.php 429"), std::string::npos) << log;
    EXPECT_EQ(log.find("127.0.0.9"), std::string::npos) << log;
    EXPECT_EQ(log.find("Proxied"), std::string::npos);
}

}  // namespace
