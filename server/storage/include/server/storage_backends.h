#pragma once

#include <memory>
#include <string>

#include "server/result.h"
#include "server/storage.h"

namespace wexo::server {

// One database file; the file and its folder must exist or be creatable.
// Each of the `connections` serves one request at a time.
Result<std::unique_ptr<Storage>> OpenSqliteStorage(const std::string& path, int connections);

// A libpq connection string ("host=... dbname=..." or a postgresql:// URI).
// Connections are opened on demand, at most `connections` at a time.
Result<std::unique_ptr<Storage>> OpenPostgresStorage(const std::string& conninfo, int connections);

}  // namespace wexo::server
