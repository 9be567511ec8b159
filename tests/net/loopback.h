// Servers on this machine for the networking tests: a scripted TCP server
// written with plain POSIX calls (not the code under test), Python's
// http.server, and a port that refuses connections. Everything binds to
// 127.0.0.1 port 0 and reads the port back, so tests never clash; every wait
// is bounded.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/net.h"

extern char **environ;

namespace nettest {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Runs the event-source update, as the game's update does, every 2 ms until
// done() holds or the bound passes; returns done().
inline bool PumpUntil(const std::function<bool()> &done, int boundMillis = 10000) {
    const auto deadline = Clock::now() + milliseconds(boundMillis);
    while (!done() && Clock::now() < deadline) {
        bb_asyncevent_UpdateAsyncEvents();
        if (done()) break;
        std::this_thread::sleep_for(milliseconds(2));
    }
    return done();
}

// A TCP socket bound to 127.0.0.1 on a free port; listening when backlog >= 0.
inline int LoopbackSocket(int backlog, int *port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        (backlog >= 0 && ::listen(fd, backlog) != 0) ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &length) != 0) {
        if (fd >= 0) ::close(fd);
        *port = 0;
        return -1;
    }
    *port = ntohs(addr.sin_port);
    return fd;
}

// A port that refuses connections: bound, so nobody else takes it, but not
// listening.
class RefusingPort {
public:
    RefusingPort() : fd_(LoopbackSocket(-1, &port_)) {}
    ~RefusingPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    RefusingPort(const RefusingPort &) = delete;
    RefusingPort &operator=(const RefusingPort &) = delete;
    int Port() const { return port_; }

private:
    int port_ = 0;
    int fd_;
};

// Accepts one connection, reads the request head, then plays its script.
class ScriptedServer {
public:
    struct Step {
        std::string bytes;
        bool bytewise = false;  // one byte per packet, a millisecond apart
    };
    enum class End {
        Close,    // close after the script
        Silent,   // keep the connection open and say nothing until stopped
        Endless,  // keep sending body bytes until stopped, then close
    };

    ScriptedServer(std::vector<Step> steps, End end) : steps_(std::move(steps)), end_(end) {
        listen_ = LoopbackSocket(4, &port_);
        if (listen_ >= 0) thread_ = std::thread([this] { Run(); });
    }
    ~ScriptedServer() { Stop(); }
    ScriptedServer(const ScriptedServer &) = delete;
    ScriptedServer &operator=(const ScriptedServer &) = delete;

    int Port() const { return port_; }
    void Stop() {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
        if (listen_ >= 0) ::close(listen_);
        listen_ = -1;
    }
    // What the client sent: its head and body.
    std::string Request() {
        std::lock_guard<std::mutex> lock(mutex_);
        return request_;
    }
    // Body bytes sent in the endless mode.
    long EndlessBytes() const { return endless_.load(); }

private:
    static bool Wait(int fd, short events, int millis) {
        pollfd p{fd, events, 0};
        return ::poll(&p, 1, millis) > 0;
    }
    static bool SendAll(int fd, const char *p, std::size_t n) {
        const auto deadline = Clock::now() + milliseconds(10000);
        while (n > 0 && Clock::now() < deadline) {
            if (!Wait(fd, POLLOUT, 100)) continue;
            ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
            if (k <= 0) return false;
            p += k;
            n -= static_cast<std::size_t>(k);
        }
        return n == 0;
    }

    void Run() {
        if (!Wait(listen_, POLLIN, 10000)) return;
        int fd = ::accept(listen_, nullptr, nullptr);
        if (fd < 0) return;
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ReadRequest(fd);
        bool ok = true;
        for (const Step &step : steps_) {
            if (!step.bytewise) {
                ok = ok && SendAll(fd, step.bytes.data(), step.bytes.size());
                continue;
            }
            for (char c : step.bytes) {
                ok = ok && SendAll(fd, &c, 1);
                std::this_thread::sleep_for(milliseconds(1));
            }
        }
        const auto deadline = Clock::now() + milliseconds(20000);
        if (end_ == End::Silent) {
            while (!stop_.load() && Clock::now() < deadline) std::this_thread::sleep_for(milliseconds(5));
        } else if (end_ == End::Endless) {
            const std::string chunk(1000, 'z');
            while (ok && !stop_.load() && Clock::now() < deadline) {
                ok = SendAll(fd, chunk.data(), chunk.size());
                if (ok) endless_ += static_cast<long>(chunk.size());
                std::this_thread::sleep_for(milliseconds(1));
            }
        }
        ::close(fd);
    }

    // The head up to its empty line, and as many body bytes as its
    // Content-Length names.
    static bool Complete(const std::string &got) {
        auto end = got.find("\r\n\r\n");
        if (end == std::string::npos) return false;
        auto length = got.find("Content-Length: ");
        if (length == std::string::npos || length > end) return true;
        return got.size() >= end + 4 + static_cast<std::size_t>(std::atoi(got.c_str() + length + 16));
    }

    void ReadRequest(int fd) {
        std::string got;
        const auto deadline = Clock::now() + milliseconds(3000);
        while (!Complete(got) && Clock::now() < deadline) {
            if (!Wait(fd, POLLIN, 50)) continue;
            char buffer[1024];
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        std::lock_guard<std::mutex> lock(mutex_);
        request_ = got;
    }

    std::vector<Step> steps_;
    End end_;
    int listen_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<long> endless_{0};
    std::mutex mutex_;
    std::string request_;
};

// What a child prints on the pipe fd up to and including its first line
// feed, which may come in several pieces; less if the pipe closes or the
// bound passes first.
inline std::string ReadFirstLine(int fd, int boundMillis) {
    std::string said;
    const auto deadline = Clock::now() + milliseconds(boundMillis);
    while (said.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buffer[256];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        said.append(buffer, static_cast<std::size_t>(n));
    }
    return said;
}

// Python's http.server serving a folder on 127.0.0.1, on the port it picked.
// It stops by itself when this test process goes away (its standard input,
// a pipe from here, closes) or after two minutes, whichever comes first.
class PythonHttpServer {
public:
    explicit PythonHttpServer(const std::string &folder) {
        int out[2], in[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        if (::pipe2(in, O_CLOEXEC) != 0) {
            ::close(out[0]);
            ::close(out[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        static const char *script =
            "import os, runpy, sys, threading\n"
            "threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()\n"
            "threading.Timer(120, lambda: os._exit(0)).start()\n"
            "sys.argv = ['http.server'] + sys.argv[1:]\n"
            "runpy.run_module('http.server', run_name='__main__')\n";
        const char *argv[] = {PLIM_PYTHON3, "-u", "-c", script, "--bind", "127.0.0.1", "--directory", folder.c_str(),
                              "0", nullptr};
        if (posix_spawn(&pid_, PLIM_PYTHON3, &actions, nullptr, const_cast<char **>(argv), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(in[0]);
        in_ = in[1];
        // "Serving HTTP on 127.0.0.1 port 12345 (http://127.0.0.1:12345/) ...",
        // written in more than one piece. The pipe stays open for the
        // server's life: closing it early would break the server's next write.
        out_ = out[0];
        const std::string said = pid_ > 0 ? ReadFirstLine(out_, 15000) : std::string();
        auto at = said.find(" port ");
        if (at != std::string::npos && said.find('\n') != std::string::npos) port_ = std::atoi(said.c_str() + at + 6);
    }
    ~PythonHttpServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
        if (in_ >= 0) ::close(in_);
    }
    PythonHttpServer(const PythonHttpServer &) = delete;
    PythonHttpServer &operator=(const PythonHttpServer &) = delete;
    int Port() const { return port_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int in_ = -1;
    int port_ = 0;
};

}  // namespace nettest
