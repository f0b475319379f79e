#pragma once

#include <memory>
#include <string>
#include <vector>

#include "server/storage.h"
#include "testsupport/temp_dir.h"

namespace wexo::test {

// The storage backends every server test runs against.
std::vector<std::string> StorageBackends();  // {"sqlite", "postgresql"}

// Where a test's storage lives: a fresh SQLite file in `dir`, or a fresh
// database in the shared throw-away PostgreSQL cluster.
struct StorageLocation {
    std::string sBackend;
    std::string sSqlitePath;    // sqlite
    std::string sPostgresInfo;  // postgresql
};

// False, with the reason in *skip, when that backend cannot run here
// (PostgreSQL that cannot be started).
bool MakeStorageLocation(const std::string& backend, const TempDir& dir, StorageLocation& location,
                         std::string* skip);

// Opens it, with its schema created; null when that fails.
std::unique_ptr<server::Storage> OpenStorage(const StorageLocation& location, int connections = 8);

}  // namespace wexo::test
