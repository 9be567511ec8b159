/*
 * Runs each uploaded replay through an external verifier program and records its verdict in the
 * replay queue. Every worker thread loops in Work over VerifyOne, which claims a job and feeds its
 * bytes to RunVerifierChild. VerifyOne then either passes the child's first output line to Judge
 * or decides from how the child ended whether to mark the replay damaged or release it for another
 * try. Judge accepts a reproduced score only if it matches the player's stored best.
 */
#include "server/replay_verifier.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <map>
#include <sstream>

namespace scores {

namespace {

constexpr std::size_t kMaxLine = 4096;
constexpr int kIdleWaitMs = 500;

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

#if defined(__x86_64__)
// A call made under another architecture's convention would carry different call numbers, so the
// filter kills it instead.
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#else
#error "the verifier's system-call filter knows x86-64 and AArch64 only"
#endif

// In the child, before exec: sockets of any kind fail with EPERM from here
// on, for the child and whatever it runs.
bool NoNetwork() {
    // Each jump's two counts say how many statements to skip on a match and on a mismatch: a wrong
    // architecture falls into the kill, and socket or socketpair falls into its EPERM return.
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socketpair, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // An unprivileged process may only install a filter once no-new-privs is set; the filter then
    // stays in force across execve.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

bool SanitizedBuild() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void Child(const VerifierSettings &s, int in, int out, const char *maxUpdates) {
    // dup2 leaves the copies without FD_CLOEXEC, so stdin and stdout survive the exec.
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    const int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, STDERR_FILENO);
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    // The soft limit sends SIGXCPU at cpuSeconds, the hard one SIGKILL a second later.
    struct rlimit cpu = {static_cast<rlim_t>(s.cpuSeconds), static_cast<rlim_t>(s.cpuSeconds + 1)};
    setrlimit(RLIMIT_CPU, &cpu);
    // AddressSanitizer reserves terabytes of address space up front; a
    // sanitized verifier runs without this one limit.
    if (!SanitizedBuild()) {
        // Megabytes to bytes: 512 gives 536870912.
        const rlim_t bytes = static_cast<rlim_t>(s.memoryMb) << 20;
        struct rlimit as = {bytes, bytes};
        setrlimit(RLIMIT_AS, &as);
    }
    struct rlimit files = {0, 0};
    // With a zero file size, a write that would extend a file fails; a zero core size means a
    // crash leaves no dump.
    setrlimit(RLIMIT_FSIZE, &files);
    struct rlimit core = {0, 0};
    setrlimit(RLIMIT_CORE, &core);
    // Exits 126 and 127 are non-zero, which RunVerifierChild reports as Failed, so VerifyOne tries
    // the job again.
    if (!NoNetwork()) _exit(126);
    const char *argv[] = {s.program.c_str(), "--max-updates", maxUpdates, nullptr};
    const char *envp[] = {nullptr};
    execve(s.program.c_str(), const_cast<char *const *>(argv), const_cast<char *const *>(envp));
    _exit(127);
}

// Keys are cut at the first '=', words without one are ignored, and a repeated key keeps its last
// value.
std::map<std::string, std::string> Fields(const std::string &line) {
    std::map<std::string, std::string> f;
    std::istringstream in(line);
    for (std::string word; in >> word;) {
        const auto eq = word.find('=');
        if (eq != std::string::npos) f[word.substr(0, eq)] = word.substr(eq + 1);
    }
    return f;
}

bool Number(const std::string &text, std::int64_t &value) {
    // Twelve characters at most keeps the value within int64, so the loop cannot overflow; "-42"
    // gives -42, and a lone "-" fails.
    if (text.empty() || text.size() > 12) return false;
    std::size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return false;
    value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    if (text[0] == '-') value = -value;
    return true;
}

}  // namespace

ChildResult RunVerifierChild(const VerifierSettings &s, const std::vector<std::uint8_t> &bytes) {
    ChildResult result;
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0) return result;
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return result;
    }
    // Built before fork because to_string allocates, which the child must not do.
    const std::string maxUpdates = std::to_string(s.maxUpdates);
    const pid_t pid = fork();
    if (pid == 0) Child(s, toChild[0], fromChild[1], maxUpdates.c_str());
    // Without these closes, the parent's own write end would keep read from ever seeing end of
    // file.
    close(toChild[0]);
    close(fromChild[1]);
    if (pid < 0) {
        close(toChild[1]);
        close(fromChild[0]);
        return result;
    }
    // The whole replay fits the pipe's buffer or the child reads it at
    // once; a child that stops reading is ended by its limits.
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(toChild[1], bytes.data() + written, bytes.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    // Closing the write end is what ends the child's input, including after a failed write.
    close(toChild[1]);

    // Wall time: the CPU limit, plus room for a machine busy with others.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3 * s.cpuSeconds + 10);
    std::string out;
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        struct pollfd p = {fromChild[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        char buffer[1024];
        const ssize_t n = read(fromChild[0], buffer, sizeof buffer);
        if (n <= 0) break;
        // Reads past kMaxLine are drained but dropped, so a chatty child never blocks on a full
        // pipe; the string may hold up to one buffer more than kMaxLine.
        if (out.size() < kMaxLine) out.append(buffer, static_cast<std::size_t>(n));
    }
    close(fromChild[0]);
    // Only a child past its deadline is killed here, so a SIGKILL with timedOut set counts as
    // Killed below.
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    struct rusage usage = {};
    // wait4 also fills rusage with the CPU time the over-CPU test reads.
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        // The soft CPU limit sends SIGXCPU, the hard one SIGKILL; any other
        // end (killed from outside, out of wall time) is no verdict.
        const int sig = WTERMSIG(status);
        const long cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec;
        // With cpuSeconds 20, a SIGKILL after 21 s of user plus system time is over CPU; tv_sec
        // alone truncates 19.9 s to 19.
        const bool overCpu = sig == SIGXCPU || (sig == SIGKILL && !timedOut && cpu >= s.cpuSeconds);
        result.outcome = overCpu ? ChildResult::Outcome::OverCpu : ChildResult::Outcome::Killed;
        return result;
    }
    // A non-zero exit or output without a newline leaves the default Failed outcome.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return result;
    const auto newline = out.find('\n');
    if (newline == std::string::npos) return result;
    result.line = out.substr(0, newline);
    result.outcome = ChildResult::Outcome::Line;
    return result;
}

Judgement Judge(const std::string &line, Store &store) {
    const auto f = Fields(line);
    const auto verdict = f.find("verdict");
    if (verdict == f.end()) return {"damaged", false};
    std::string text = verdict->second;
    // Dashes become spaces, so "a-b" is stored as "a b"; any verdict but "reproduces" is stored as
    // it stands, unverified.
    for (char &c : text)
        if (c == '-') c = ' ';
    if (text != "reproduces") return {text, false};
    std::int64_t difficulty = 0, score = 0, events = 0;
    const auto player = f.find("player");
    if (player == f.end() || !Number(f.at("difficulty"), difficulty) || !Number(f.at("score"), score) ||
        !Number(f.at("events"), events) || difficulty < 1 || difficulty > kGameTypes)
        return {"damaged", false};
    GameBest best;
    // The store's best for that player and difficulty must match both score and events exactly.
    if (!store.Best(player->second, static_cast<int>(difficulty), best) || best.score != score ||
        best.events != events)
        return {"reproduces, not the reported score", false};
    return {"verified", true};
}

ReplayVerifier::ReplayVerifier(const VerifierSettings &settings, ReplayQueue &queue, Store &store)
    : settings_(settings), queue_(queue), store_(store) {}

// Joins the workers, so none outlives the queue and store references.
ReplayVerifier::~ReplayVerifier() { Stop(); }

void ReplayVerifier::Start() {
    for (int i = 0; i < settings_.workers; ++i) threads_.emplace_back([this] { Work(); });
}

void ReplayVerifier::Stop() {
    // Workers check the flag only between jobs, so Stop waits out any child still running; a
    // second call finds no threads.
    stop_ = true;
    for (std::thread &t : threads_) t.join();
    threads_.clear();
}

bool ReplayVerifier::VerifyOne() {
    std::optional<ReplayJob> job = queue_.Claim(NowMs(), settings_.claimTimeoutMs);
    if (!job) return false;
    const ChildResult child = RunVerifierChild(settings_, job->bytes);
    switch (child.outcome) {
        case ChildResult::Outcome::Line: {
            const Judgement j = Judge(child.line, store_);
            queue_.Finish(job->id, j.verdict, j.verified);
            std::printf("replay %lld: %s\n", static_cast<long long>(job->id), j.verdict.c_str());
            std::fflush(stdout);
            break;
        }
        case ChildResult::Outcome::OverCpu:
            queue_.Finish(job->id, "damaged", false);  // more play than its limits allow
            break;
        default:
            // Killed from outside, or it could not start: another try, up to
            // a few.
            if (job->attempts + 1 >= settings_.attempts) {
                queue_.Finish(job->id, "damaged", false);
                std::printf("replay %lld: no verdict after %d attempts; given up\n", static_cast<long long>(job->id),
                            job->attempts + 1);
            } else {
                queue_.Release(job->id);
                std::printf("replay %lld: the verifier ended without a verdict (attempt %d); queued again\n",
                            static_cast<long long>(job->id), job->attempts + 1);
            }
            std::fflush(stdout);
            break;
    }
    return true;
}

void ReplayVerifier::Work() {
    while (!stop_) {
        if (!VerifyOne()) {
            // Sleeps in 50 ms steps so a stop is noticed within one step.
            for (int waited = 0; waited < kIdleWaitMs && !stop_; waited += 50)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
}

}  // namespace scores
