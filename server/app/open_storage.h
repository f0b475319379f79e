#pragma once

#include <memory>

#include "server/config.h"
#include "server/storage.h"

namespace wexo::server {

// The configured database, with its tables created when missing.
Result<std::unique_ptr<Storage>> OpenConfiguredStorage(const ServerConfig& config);

}  // namespace wexo::server
