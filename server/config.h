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
    int threads = 16;  // connections served at once
    int readTimeoutSeconds = 5;

    std::string store = "sqlite";  // "sqlite" or "postgresql"
    std::string sqlitePath = "plimwick-scores.db";
    std::string sqliteSync = "normal";  // "normal" or "full"
    std::string postgres;               // libpq connection string; never printed
    int postgresConnections = 8;

    std::string keywordFile;  // empty: data/online.cfg beside the executable
    int gameNumber = 513;
    std::vector<int> versions{1};
    Limits limits;

    double reportsPerMinute = 30;  // per client address; 0 turns the limit off
    int reportBurst = 10;
    int refreshMs = 1000;  // longest a cached table may ignore other servers' writes
    int boardSize = 20;    // rows per difficulty on the web page
    bool accessLog = true;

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
