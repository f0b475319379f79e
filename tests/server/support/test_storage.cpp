#include "servertest/test_storage.h"

#include "server/storage_backends.h"
#include "servertest/pg_cluster.h"

namespace wexo::test {

std::vector<std::string> StorageBackends() {
    return {"sqlite", "postgresql"};
}

bool MakeStorageLocation(const std::string& backend, const TempDir& dir, StorageLocation& location,
                         std::string* skip) {
    location.sBackend = backend;
    if (backend == "sqlite") {
        location.sSqlitePath = dir.File("wexo-server.db");
        return true;
    }
    std::string why;
    PgCluster* cluster = PgCluster::Shared(&why);
    if (!cluster) {
        *skip = "PostgreSQL cannot be started here, so the PostgreSQL half is skipped: " + why;
        return false;
    }
    // An empty string here (no database made) fails the test when it opens.
    location.sPostgresInfo = cluster->CreateDatabase();
    return true;
}

std::unique_ptr<server::Storage> OpenStorage(const StorageLocation& location, int connections) {
    auto storage = location.sBackend == "sqlite"
                       ? server::OpenSqliteStorage(location.sSqlitePath, connections)
                       : server::OpenPostgresStorage(location.sPostgresInfo, connections);
    if (!storage) return nullptr;
    if (!storage.value()->CreateSchema()) return nullptr;
    return std::move(storage.value());
}

}  // namespace wexo::test
