// Starts a program of ours as a child process, reads what it prints and waits
// for it with a bound, so tests of the real program can never hang.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace plimtest {

class Process {
public:
    // Runs path with the arguments in folder cwd; standard output is
    // captured. With `errors`, standard error goes to that file (created or
    // emptied) instead of being shared with ours, so a test can read what the
    // program reported there, sanitizer reports included.
    Process(const std::string &path, const std::string &cwd, const std::vector<std::string> &args = {},
            const std::string &errors = {}) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            if (!errors.empty()) {
                const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                if (err < 0) _exit(125);
                dup2(err, STDERR_FILENO);
            }
            if (chdir(cwd.c_str()) != 0) _exit(126);
            std::vector<char *> argv{const_cast<char *>(path.c_str())};
            for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
            _exit(127);
        }
        close(fds[1]);
        out_ = fds[0];
        fcntl(out_, F_SETFL, O_NONBLOCK);
    }
    ~Process() {
        if (pid_ > 0 && !done_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;

    bool Started() const { return pid_ > 0; }

    // Collects output for up to `seconds`; returns early once `until` appears.
    const std::string &Read(double seconds, const std::string &until = "") {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (!until.empty() && text_.find(until) != std::string::npos) break;
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                char buffer[4096];
                ssize_t n = read(out_, buffer, sizeof buffer);
                if (n > 0) text_.append(buffer, static_cast<std::size_t>(n));
                if (n == 0) break;
            }
        }
        return text_;
    }
    const std::string &Text() const { return text_; }

    // Kills the program at once and collects what it printed before.
    void Kill() {
        if (pid_ <= 0 || done_) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        done_ = true;
        Read(5);
    }

    // Waits up to `seconds` for the end; true with the exit status if it exited.
    bool Wait(double seconds, int &status) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            int raw = 0;
            pid_t r = waitpid(pid_, &raw, WNOHANG);
            if (r == pid_) {
                done_ = true;
                Read(0.05);
                if (!WIFEXITED(raw)) return false;
                status = WEXITSTATUS(raw);
                return true;
            }
            Read(0.02);
        }
        return false;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    bool done_ = false;
    std::string text_;
};

}  // namespace plimtest
