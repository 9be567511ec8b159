// What the score server tests share: a raw HTTP/1.0 client that talks like
// the game's (request line, Host, then read until the server closes), from
// any loopback address and with a body when a test needs one, the
// real plimwick-scores program started with a settings file and stopped or
// killed, and a throwaway PostgreSQL server in a temporary folder.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/server/encode.h"

namespace scorestest {

struct Reply {
    int status = -1;  // -1: no reply (refused, reset, closed early)
    std::string head;  // status line and headers
    std::string body;
};

// One request as a client sends it.
struct Request {
    std::string method = "GET";
    std::string target = "/";
    std::string version = "HTTP/1.0";
    std::string headers;  // extra header lines after Host, each ending in "\r\n"
    std::string body;     // sent after the head as it is, with no length added
    // The loopback address to connect from (127.0.0.2, 127.0.0.3 ...), so
    // the server sees clients apart; null for the system's choice.
    const char *source = nullptr;
    // Closes the sending half once the request is out, as a client that has
    // nothing more to say: the server reads the end of the stream.
    bool endWrites = false;
};

// One request over a fresh connection, read until the server closes it (or
// stays silent for ten seconds).
inline Reply Exchange(int port, const Request &request) {
    Reply reply;
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return reply;
    if (request.source) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        if (inet_pton(AF_INET, request.source, &from.sin_addr) != 1 ||
            bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0) {
            close(fd);
            return reply;
        }
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        close(fd);
        return reply;
    }
    const std::string bytes = request.method + " " + request.target + " " + request.version +
                              "\r\nHost: 127.0.0.1\r\n" + request.headers +
                              (request.version == "HTTP/1.1" ? "Connection: close\r\n" : "") + "\r\n" + request.body;
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    if (request.endWrites) shutdown(fd, SHUT_WR);
    std::string raw;
    char buffer[8192];
    while (true) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) break;
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        raw.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    const size_t end = raw.find("\r\n\r\n");
    if (raw.rfind("HTTP/1.", 0) != 0 || end == std::string::npos) return reply;
    reply.status = std::atoi(raw.c_str() + 9);
    reply.head = raw.substr(0, end + 2);
    reply.body = raw.substr(end + 4);
    return reply;
}

// A request with no body, as the game sends its reports. `headers` are
// extra header lines, each ending in "\r\n"; `source` as in Request.
inline Reply Get(int port, const std::string &target, const std::string &method = "GET",
                 const std::string &version = "HTTP/1.0", const std::string &headers = "",
                 const char *source = nullptr) {
    Request request;
    request.method = method;
    request.target = target;
    request.version = version;
    request.headers = headers;
    request.source = source;
    return Exchange(port, request);
}

// A folder that is removed with everything in it at the end of its scope.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/plim-scores-XXXXXX";
        const char *made = mkdtemp(pattern);
        path_ = made ? made : "";
        chmod(path_.c_str(), 0755);
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

inline void WriteFile(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A file's bytes as they are; empty when it cannot be read.
inline std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// The real server program, started with a settings file; killed at the end
// of its scope if still running.
class ServerProcess {
public:
    ServerProcess(const std::string &folder, const std::string &settings) {
        const std::string config = folder + "/scores.conf";
        WriteFile(folder + "/online.cfg", "server=http://127.0.0.1\nkeyword=" + kKeyword + "\n");
        WriteFile(config, "port = 0\nkeyword_file = " + folder + "/online.cfg\n" + settings);
        log_ = folder + "/server.log";
        // A restarted server appends to the same log: read only its part.
        const size_t from = Log().size();
        pid_ = fork();
        if (pid_ == 0) {
            int out = open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            close(out);
            if (chdir(folder.c_str()) != 0) _exit(126);
            const std::string program = PLIM_BUILD_DIR "/plimwick-scores";
            execl(program.c_str(), program.c_str(), "--config", config.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        // The program prints its port once it listens.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end && port_ == 0 && Alive()) {
            const std::string all = Log();
            const std::string text = all.size() > from ? all.substr(from) : std::string();
            const size_t at = text.find("listening on 127.0.0.1:");
            if (at != std::string::npos)
                port_ = std::atoi(text.c_str() + at + 23);
            else
                usleep(20000);
        }
    }
    ~ServerProcess() { Kill(); }
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    std::string Log() const { return ReadFile(log_); }
    bool Alive() {
        if (pid_ <= 0 || done_) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            done_ = true;
            status_ = status;
            return false;
        }
        return true;
    }
    void Kill() {
        if (pid_ > 0 && !done_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
            done_ = true;
        }
    }
    // SIGTERM, then the exit status (-1 if it did not end cleanly in time).
    int Terminate() {
        if (pid_ <= 0 || done_) return -1;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 1000; ++i) {
            if (!Alive()) return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
            usleep(10000);
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    bool done_ = false;
    int status_ = 0;
    std::string log_;
};

// A throwaway PostgreSQL server. The server refuses to run as root, so as
// root it runs as the "postgres" user that Debian's package creates.
class Postgres {
public:
    Postgres() {
        if (dir_.path().empty()) return;
        const std::string bin = Bin();
        if (bin.empty()) return;
        port_ = FreePort();
        const bool root = geteuid() == 0;
        const std::string as = root ? "runuser -u postgres -- " : "";
        if (root && std::system(("chown postgres " + dir_.path()).c_str()) != 0) return;
        const std::string data = dir_.path() + "/data";
        if (std::system(
                (as + bin + "/initdb -D " + data + " -A trust -U plim >" + dir_.path() + "/initdb.log 2>&1").c_str()) !=
            0)
            return;
        const std::string start = as + bin + "/pg_ctl -D " + data + " -o \"-k " + dir_.path() + " -p " +
                                  std::to_string(port_) +
                                  " -c listen_addresses=127.0.0.1 -c max_connections=200\" -l " + dir_.path() +
                                  "/log -w start >/dev/null 2>&1";
        started_ = std::system(start.c_str()) == 0;
        as_ = as;
        bin_ = bin;
    }
    ~Postgres() {
        if (started_) [[maybe_unused]]
            int r = std::system(
                (as_ + bin_ + "/pg_ctl -D " + dir_.path() + "/data -m immediate -w stop >/dev/null 2>&1").c_str());
    }
    Postgres(const Postgres &) = delete;
    Postgres &operator=(const Postgres &) = delete;

    bool started() const { return started_; }
    int port() const { return port_; }
    // Stops (SIGSTOP) or resumes (SIGCONT) the server and every process it
    // started, as a machine that stops answering would.
    void Signal(int sig) const {
        std::ifstream in(dir_.path() + "/data/postmaster.pid");
        pid_t main = 0;
        in >> main;
        if (main <= 0) return;
        kill(main, sig);
        std::error_code ec;
        for (const auto &entry : std::filesystem::directory_iterator("/proc", ec)) {
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            if (!std::getline(stat, line)) continue;
            const size_t close = line.rfind(')');
            if (close == std::string::npos) continue;
            char state = 0;
            long parent = 0;
            if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) == 2 && parent == main)
                kill(static_cast<pid_t>(std::atol(entry.path().filename().c_str())), sig);
        }
    }
    // A fresh database for one test, so tests never see each other's rows.
    std::string NewDatabase() {
        const std::string name = "scores" + std::to_string(++databases_);
        const std::string create = "psql -q -h 127.0.0.1 -p " + std::to_string(port_) +
                                   " -U plim -d postgres -c 'CREATE DATABASE " + name + "' >/dev/null 2>&1";
        if (std::system(create.c_str()) != 0) return "";
        return "host=127.0.0.1 port=" + std::to_string(port_) + " user=plim dbname=" + name;
    }

private:
    static std::string Bin() {
        std::error_code ec;
        for (const auto &entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
            if (std::filesystem::exists(entry.path() / "bin" / "initdb")) return (entry.path() / "bin").string();
        }
        return "";
    }

    TempDir dir_;
    int port_ = 0;
    bool started_ = false;
    int databases_ = 0;
    std::string as_, bin_;
};

}  // namespace scorestest
