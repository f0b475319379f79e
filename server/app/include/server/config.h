#pragma once

#include <map>
#include <string>
#include <vector>

#include "server/account_service.h"
#include "server/http_server.h"
#include "server/log.h"
#include "server/result.h"

namespace wexo::server {

// "wexo-server COMMAND [ARGUMENT...] [--name value | --name=value ...]".
struct CommandLine {
    std::string sCommand;
    std::vector<std::string> vArguments;
    std::map<std::string, std::string> options;  // names with "_", never "-"
};

Result<CommandLine> ParseCommandLine(int argc, const char* const* argv);

struct ServerConfig {
    std::string sDataDir;
    std::string sConfigFile;
    std::string sStorage = "sqlite";  // or "postgresql"
    std::string sSqlitePath;
    std::string sPostgres;  // libpq connection string; may hold a password: never logged
    int nConnections = 16;
    std::string sReleasesDir;
    std::string sReleaseKeyFile;  // the secret key that signs release manifests
    std::string sPortFile;
    Log::Level logLevel = Log::Level::kInfo;
    HttpOptions http;
    AccountOptions accounts;
};

// The data folder: --data-dir, else $WEXO_DATA_DIR, else
// $XDG_DATA_HOME/wexo-server (~/.local/share/wexo-server).
std::string DataDirFor(const CommandLine& command);

// Defaults, then the config file (--config, else wexo-server.conf in the data
// folder; a missing default file is fine), then the command line's options.
// Unknown names and bad values are errors.
Result<ServerConfig> LoadConfig(const CommandLine& command);

// The file `init` writes: every setting with its default, commented out
// where the default is fine.
std::string DefaultConfigText(const ServerConfig& config);

}  // namespace wexo::server
