// The score server's settings: where it listens, which store it writes to,
// where the report keyword lives and how strict it is with reports. Read from
// a small "key = value" file; every key has a default so the server runs with
// no file at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scores {

// Bounds a report must stay inside to be believed. The game can neither
// prove a score nor hide its keyword, so these are sanity limits, not proof.
struct Limits {
    std::int64_t maxScore = 10'000'000;      // best score of one game type
    std::int64_t maxEvents = 1'000'000;      // scoring events in that game
    std::int64_t maxPointsPerEvent = 1'000;  // score may not exceed events × this
};

struct Config {
    std::string listen = "127.0.0.1";
    int port = 8513;   // the game build's default server address; 0 picks a free port (tests)
    int threads = 16;  // requests answered at once (worker threads)

    // Connections: every client is held by one event loop, whatever it does.
    int headTimeoutSeconds = 10;      // the whole request head
    int bodyTimeoutSeconds = 10;      // the whole request body
    int keepAliveTimeoutSeconds = 5;  // idle between two requests
    int writeTimeoutSeconds = 10;     // the whole reply
    int keepAliveRequests = 1000;     // requests on one connection
    int maxHeadBytes = 16384;         // request line and headers
    int maxLineBytes = 8192;          // one line of the head
    int maxHeaders = 64;
    int maxBodyBytes = 4096;  // on every route
    int maxConnections = 10000;
    int connectionsPerAddress = 64;  // 0: no limit

    std::string store = "sqlite";  // "sqlite" or "postgresql"
    std::string sqlitePath = "plimwick-scores.db";
    std::string sqliteSync = "normal";  // "normal" or "full"
    std::string postgres;               // libpq connection string; never printed
    int postgresConnections = 8;
    int storeTimeoutMs = 2000;  // longest one store call may take before it counts as failed

    std::string keywordFile;  // empty: data/online.cfg beside the executable
    int gameNumber = 513;
    std::vector<int> versions{1};
    Limits limits;

    double reportsPerMinute = 30;  // per client address; 0 turns the limit off
    int reportBurst = 10;
    int refreshMs = 1000;  // longest a cached table may ignore other servers' writes
    int boardSize = 20;    // rows per difficulty on the web page
    bool accessLog = true;

    // Who may read GET /metrics: addresses or networks ("10.0.0.0/8").
    std::vector<std::string> metricsAllow{"127.0.0.0/8", "::1"};
    // Proxies whose X-Forwarded-For is believed (the client address they
    // name counts for the rate limit and the log); nobody else's is.
    std::vector<std::string> trustedProxies;
    // Replays: uploads, their verification and whether the tables show
    // every score or only verified ones.
    std::string ranking = "all";         // "all" (verified marked) or "verified"
    int replayMaxBytes = 256 * 1024;     // larger uploads are answered 413
    std::string verifier;                // the verifier program; empty: plimwick-verify beside the server
    int verifiers = 1;                   // verifier threads of this process (0: none here)
    int verifierCpuSeconds = 20;
    int verifierMemoryMb = 512;
    int verifierMaxUpdates = 8 * 60 * 60 * 60;
    // The browser build served at /play/: its folder (empty: web/ beside the
    // executable when there is one), or "off".
    std::string webRoot;
    // Origins (scheme://host[:port]) of pages hosted elsewhere that may read
    // the score replies.
    std::vector<std::string> corsOrigins;
};

// Parses the text of a settings file over the defaults already in `config`.
// Unknown keys and bad values are errors, with the line number in `error`.
bool ParseConfig(const std::string &text, Config &config, std::string &error);
bool LoadConfig(const std::string &path, Config &config, std::string &error);

// Reads the "keyword=" line of a keyword file (the game's online settings file
// has the same form, so one file serves both). The value runs to the end of
// the line and keeps its spaces.
bool LoadKeyword(const std::string &path, std::string &keyword, std::string &error);

}  // namespace scores
