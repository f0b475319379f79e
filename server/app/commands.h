#pragma once

#include "server/config.h"

namespace wexo::server {

// Each returns the process's exit code and reports on stderr.
int RunInit(const ServerConfig& config, const CommandLine& command);
int RunAddUser(const ServerConfig& config, const CommandLine& command);
int RunPasswd(const ServerConfig& config, const CommandLine& command);
int RunServe(const ServerConfig& config);
// "release keygen" and "release add FILE" with the release's version.
int RunRelease(const ServerConfig& config, const CommandLine& command, const std::string& version);

}  // namespace wexo::server
