// Runs a piece of code in a forked child and reports how it ended and what it
// wrote to standard output: the way to test paths that end the process.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace plimtest {

struct ChildResult {
    bool exited = false;  // ended through exit, not a signal
    int status = -1;      // exit status 0..255 when exited, else the signal
    std::string out;      // everything written to standard output
};

inline ChildResult RunInChild(const std::function<void()> &body) {
    std::fflush(stdout);
    int pipefd[2];
    if (pipe(pipefd) != 0) std::abort();
    pid_t pid = fork();
    if (pid == 0) {
        close(pipefd[0]);
        dup2(pipefd[1], STDOUT_FILENO);
        close(pipefd[1]);
        body();
        std::fflush(stdout);
        _exit(77);  // the body was expected to end the process itself
    }
    close(pipefd[1]);
    ChildResult result;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipefd[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, static_cast<size_t>(n));
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return result;
}

}  // namespace plimtest
