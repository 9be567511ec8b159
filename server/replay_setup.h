// The replay side of the server, set up from the settings: the queue (its
// own connection to the database), the HTTP paths and the verifier threads.
#pragma once

#include <memory>
#include <string>

#include "server/config.h"
#include "server/replay_queue.h"
#include "server/replay_routes.h"
#include "server/replay_verifier.h"
#include "server/store.h"

namespace scores {

struct ReplaySide {
    std::unique_ptr<ReplayQueue> queue;
    std::unique_ptr<ReplayRoutes> routes;
    std::unique_ptr<ReplayVerifier> verifier;  // stopped before it goes
};

// Opens the queue beside the configured store; serverFolder is where the
// verifier program is looked for when the settings name none.
bool OpenReplays(const Config &config, const std::string &serverFolder, ReplaySide &side, std::string &error);
// Starts this process's verifier threads.
void StartVerifiers(const Config &config, const std::string &serverFolder, ReplaySide &side, Store &store);

}  // namespace scores
