// Verification of uploaded replays. Worker threads take jobs from the replay
// queue and run each through the verifier program (the game's own rules,
// headless) in a child process that cannot hurt the server: limits on its
// CPU time and memory, no way to open a socket, nothing inherited but a pipe
// in and a pipe out, and a cap on the updates it plays. A score is verified
// when its replay reproduces exactly the best score and events the player
// reported for that game type.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "server/replay_queue.h"
#include "server/store.h"

namespace scores {

struct VerifierSettings {
    std::string program;          // the verifier program
    int cpuSeconds = 20;          // CPU time of one child
    int memoryMb = 512;           // address space of one child (not applied under AddressSanitizer)
    std::uint32_t maxUpdates = 8u * 60 * 60 * 60;
    int workers = 1;              // verifier threads of this server; 0 verifies nothing here
    int claimTimeoutMs = 120000;  // a claim older than this is taken to be abandoned
    int attempts = 3;             // tries before a replay the verifier cannot finish is given up
};

struct ChildResult {
    enum class Outcome { Line, OverCpu, Killed, Failed } outcome = Outcome::Failed;
    std::string line;  // the verifier's verdict line
};

// Runs the verifier on one replay and waits for it (at most a bounded wall
// time, past which it is killed).
ChildResult RunVerifierChild(const VerifierSettings &settings, const std::vector<std::uint8_t> &bytes);

// The verdict to store from a verifier line, and whether the score stands
// verified: it reproduces and it is the player's reported best.
struct Judgement {
    std::string verdict;
    bool verified = false;
};
Judgement Judge(const std::string &line, Store &store);

class ReplayVerifier {
public:
    ReplayVerifier(const VerifierSettings &settings, ReplayQueue &queue, Store &store);
    ~ReplayVerifier();
    ReplayVerifier(const ReplayVerifier &) = delete;
    ReplayVerifier &operator=(const ReplayVerifier &) = delete;

    void Start();
    void Stop();
    // Takes and judges one job if there is one; false when there was none.
    bool VerifyOne();

private:
    void Work();

    VerifierSettings settings_;
    ReplayQueue &queue_;
    Store &store_;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

}  // namespace scores
