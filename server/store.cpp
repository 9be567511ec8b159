#include "server/store.h"

namespace scores {

std::unique_ptr<Store> OpenStore(const Config &config, std::string &error) {
    if (config.store == "postgresql") return OpenPostgresStore(config.postgres, config.postgresConnections, error);
    return OpenSqliteStore(config.sqlitePath, config.sqliteSync, error);
}

}  // namespace scores
