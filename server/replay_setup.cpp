/*
 * Sets up the replay side in two calls: OpenReplays opens the queue on the same kind of database
 * as the store and builds the HTTP routes over it with the configured size limit, and
 * StartVerifiers, which dereferences the queue OpenReplays filled in, configures and starts the
 * verifier threads.
 */
#include "server/replay_setup.h"

namespace scores {

bool OpenReplays(const Config &config, const std::string &, ReplaySide &side, std::string &error) {
    // Any store setting other than "postgresql" opens SQLite.
    side.queue = config.store == "postgresql" ? ReplayQueue::OpenPostgres(config.postgres, error)
                                              : ReplayQueue::OpenSqlite(config.sqlitePath, error);
    if (!side.queue) return false;
    side.routes = std::make_unique<ReplayRoutes>(*side.queue, static_cast<std::size_t>(config.replayMaxBytes));
    return true;
}

void StartVerifiers(const Config &config, const std::string &serverFolder, ReplaySide &side, Store &store) {
    VerifierSettings s;
    s.program = config.verifier.empty() ? serverFolder + "/plimwick-verify" : config.verifier;
    s.cpuSeconds = config.verifierCpuSeconds;
    s.memoryMb = config.verifierMemoryMb;
    s.maxUpdates = static_cast<std::uint32_t>(config.verifierMaxUpdates);
    s.workers = config.verifiers;
    side.verifier = std::make_unique<ReplayVerifier>(s, *side.queue, store);
    side.verifier->Start();
}

}  // namespace scores
