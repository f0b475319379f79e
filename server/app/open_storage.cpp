/*
 * Opens PostgreSQL when the storage setting is "postgresql", and SQLite at the configured path for
 * any other value, then creates the tables before handing the storage back.
 */
#include "open_storage.h"

#include <filesystem>

#include "server/storage_backends.h"

namespace wexo::server {

Result<std::unique_ptr<Storage>> OpenConfiguredStorage(const ServerConfig& config) {
    // This error is only a starting value: both branches below replace it.
    Result<std::unique_ptr<Storage>> storage = MakeError(ErrorCode::kStorage, "no storage");
    if (config.sStorage == "postgresql") {
        storage = OpenPostgresStorage(config.sPostgres, config.nConnections);
    } else {
        std::error_code ec;
        std::filesystem::path parent = std::filesystem::path(config.sSqlitePath).parent_path();
        // The SQLite file's folder is made first. Any error from making it stays in ec, and the
        // open below runs anyway.
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
        storage = OpenSqliteStorage(config.sSqlitePath, config.nConnections);
    }
    if (!storage) return storage.error();
    if (auto r = storage.value()->CreateSchema(); !r) return r.error();
    return storage;
}

}  // namespace wexo::server
