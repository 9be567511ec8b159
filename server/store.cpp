#include "server/store.h"

namespace scores {

std::unique_ptr<Store> OpenStore(const Config &config, std::string &error) {
    const StoreTimeouts timeouts{config.storeTimeoutMs};
    if (config.store == "postgresql")
        return OpenPostgresStore(config.postgres, config.postgresConnections, error, timeouts);
    return OpenSqliteStore(config.sqlitePath, config.sqliteSync, error, timeouts);
}

}  // namespace scores
