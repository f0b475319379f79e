/*
 * Builds the server settings in layers: built-in defaults, then the settings file, then
 * command-line options, each later layer overriding the earlier ones. Every NAME = VALUE goes
 * through Apply, which resolves relative paths and hands the value to a setter from a static
 * table. Each setter checks its value and writes one field of ServerConfig. After both layers,
 * empty paths default to files under the data folder. ParseCommandLine supplies the options,
 * DataDirFor the folder, and DefaultConfigText writes a settings file from a loaded configuration.
 */
#include "server/config.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace wexo::server {

namespace {

Error Bad(std::string message) {
    return MakeError(ErrorCode::kInvalid, std::move(message));
}

// A text of only whitespace comes back empty: the first erase clears it, and find_last_not_of then
// gives npos + 1, which is 0.
std::string Trim(std::string s) {
    const char* space = " \t\r\n";
    s.erase(0, s.find_first_not_of(space));
    s.erase(s.find_last_not_of(space) + 1);
    return s;
}

// Makes --max-body-bytes and max_body_bytes name the same setting; the setter table uses only
// underscores.
std::string Normalized(std::string name) {
    for (char& c : name) {
        if (c == '-') c = '_';
    }
    return name;
}

// from_chars must consume the whole value, so " 5", "5s" and "+5" are rejected. So are overflow
// and values outside least..most, and the message quotes the bounds.
Result<long long> Number(const std::string& name, const std::string& value, long long least,
                         long long most) {
    long long n = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (value.empty() || ec != std::errc() || end != value.data() + value.size() || n < least ||
        n > most)
        return Bad("\"" + name + "\" must be a whole number from " + std::to_string(least) +
                   " to " + std::to_string(most) + ", not \"" + value + "\"");
    return n;
}

Result<bool> Switch(const std::string& name, const std::string& value) {
    // Matching is exact, so only these lower-case words are accepted.
    if (value == "on" || value == "true" || value == "yes" || value == "1") return true;
    if (value == "off" || value == "false" || value == "no" || value == "0") return false;
    return Bad("\"" + name + "\" must be on or off, not \"" + value + "\"");
}

// "host:port", "[v6]:port" or ":port" (every address).
Result<void> SetListen(ServerConfig& c, const std::string& value) {
    // Splitting at the last colon keeps IPv6 colons in the host. "[::1]:8443" gives host ::1 and
    // port 8443, and ":8443" gives 0.0.0.0.
    std::size_t colon = value.rfind(':');
    if (colon == std::string::npos)
        return Bad("\"listen\" must be HOST:PORT, not \"" + value + "\"");
    std::string host = value.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host.empty()) host = "0.0.0.0";
    auto port = Number("listen", value.substr(colon + 1), 0, 65535);
    if (!port) return port.error();
    // Host and port are written only after the port is accepted, so a bad value leaves the earlier
    // listen setting intact.
    c.http.sHost = host;
    c.http.nPort = static_cast<int>(port.value());
    return {};
}

using Setter =
    std::function<Result<void>(ServerConfig&, const std::string& name, const std::string& value)>;

// field returns a reference into a ServerConfig. The value is range-checked as long long and then
// cast to the type of that reference, for example size_t for max_body_bytes.
template <class Field>
Setter IntSetter(Field field, long long least, long long most) {
    return [field, least, most](ServerConfig& c, const std::string& name,
                                const std::string& value) -> Result<void> {
        auto n = Number(name, value, least, most);
        if (!n) return n.error();
        field(c) = static_cast<std::remove_reference_t<decltype(field(c))>>(n.value());
        return {};
    };
}

template <class Field>
Setter TextSetter(Field field) {
    return [field](ServerConfig& c, const std::string&, const std::string& value) -> Result<void> {
        field(c) = value;
        return {};
    };
}

const std::map<std::string, Setter>& Setters() {
    // Built once on first call and shared afterwards. Keys are the normalized names, so Apply
    // reports any name missing here as unknown. "listen" and "port" both write nPort, so whichever
    // is applied last wins.
    static const std::map<std::string, Setter> setters = {
        {"listen",
         [](ServerConfig& c, const std::string&, const std::string& v) { return SetListen(c, v); }},
        {"port", IntSetter([](ServerConfig& c) -> int& { return c.http.nPort; }, 0, 65535)},
        {"cert", TextSetter([](ServerConfig& c) -> std::string& { return c.http.sCertFile; })},
        {"key", TextSetter([](ServerConfig& c) -> std::string& { return c.http.sKeyFile; })},
        {"storage",
         [](ServerConfig& c, const std::string&, const std::string& v) -> Result<void> {
             // Only these two back ends are accepted; LoadConfig checks the postgres connection
             // string later.
             if (v != "sqlite" && v != "postgresql")
                 return Bad("\"storage\" must be sqlite or postgresql, not \"" + v + "\"");
             c.sStorage = v;
             return {};
         }},
        {"sqlite_path", TextSetter([](ServerConfig& c) -> std::string& { return c.sSqlitePath; })},
        {"postgres", TextSetter([](ServerConfig& c) -> std::string& { return c.sPostgres; })},
        {"connections", IntSetter([](ServerConfig& c) -> int& { return c.nConnections; }, 1, 1000)},
        {"workers", IntSetter([](ServerConfig& c) -> int& { return c.http.nWorkers; }, 2, 10000)},
        {"max_body_bytes",
         IntSetter([](ServerConfig& c) -> std::size_t& { return c.http.nMaxBodyBytes; }, 1024,
                   1LL << 30)},
        {"keep_alive_seconds",
         IntSetter([](ServerConfig& c) -> int& { return c.http.nKeepAliveSeconds; }, 0, 3600)},
        {"keep_alive_requests",
         IntSetter([](ServerConfig& c) -> int& { return c.http.nKeepAliveRequests; }, 1,
                   100000000)},
        {"max_connections",
         IntSetter([](ServerConfig& c) -> int& { return c.http.nMaxConnections; }, 8, 1000000)},
        {"connections_per_address",
         IntSetter([](ServerConfig& c) -> int& { return c.http.nConnectionsPerAddress; }, 1,
                   1000000)},
        {"handshake_seconds",
         IntSetter([](ServerConfig& c) -> int& { return c.http.nHandshakeSeconds; }, 1, 3600)},
        {"header_seconds",
         IntSetter([](ServerConfig& c) -> int& { return c.http.nHeaderSeconds; }, 1, 3600)},
        {"min_bytes_per_second",
         IntSetter([](ServerConfig& c) -> int& { return c.http.nMinBytesPerSecond; }, 1, 1 << 30)},
        {"shutdown_seconds",
         IntSetter([](ServerConfig& c) -> int& { return c.http.nShutdownSeconds; }, 0, 3600)},
        {"public_url",
         TextSetter([](ServerConfig& c) -> std::string& { return c.http.sPublicUrl; })},
        {"admin_contact",
         TextSetter([](ServerConfig& c) -> std::string& { return c.http.sAdminContact; })},
        {"registration",
         [](ServerConfig& c, const std::string& n, const std::string& v) -> Result<void> {
             auto on = Switch(n, v);
             if (!on) return on.error();
             c.http.bRegistration = on.value();
             return {};
         }},
        {"trusted_proxies",
         [](ServerConfig& c, const std::string&, const std::string& v) -> Result<void> {
             c.http.vTrustedProxies.clear();
             std::istringstream list(v);
             std::string item;
             while (std::getline(list, item, ',')) {
                 item = Trim(item);
                 if (!item.empty()) c.http.vTrustedProxies.push_back(item);
             }
             return {};
         }},
        {"faults", TextSetter([](ServerConfig& c) -> std::string& { return c.http.sFaultsFile; })},
        {"releases_dir",
         TextSetter([](ServerConfig& c) -> std::string& { return c.sReleasesDir; })},
        {"release_key",
         TextSetter([](ServerConfig& c) -> std::string& { return c.sReleaseKeyFile; })},
        {"port_file", TextSetter([](ServerConfig& c) -> std::string& { return c.sPortFile; })},
        {"log_level",
         [](ServerConfig& c, const std::string&, const std::string& v) -> Result<void> {
             if (!Log::ParseLevel(v, c.logLevel))
                 return Bad("\"log_level\" must be debug, info, warning or error, not \"" + v +
                            "\"");
             return {};
         }},
        {"password_hash_ops",
         IntSetter([](ServerConfig& c) -> unsigned long long& { return c.accounts.cost.nOps; }, 1,
                   100)},
        {"password_hash_memory_kib",
         [](ServerConfig& c, const std::string& n, const std::string& v) -> Result<void> {
             // Given in KiB and stored in bytes. The range 8 .. 4 << 20 KiB is 8 KiB to 4 GiB, and
             // 64 is stored as 65536 bytes.
             auto kib = Number(n, v, 8, 4LL << 20);
             if (!kib) return kib.error();
             c.accounts.cost.nMemoryBytes = static_cast<std::size_t>(kib.value()) * 1024;
             return {};
         }},
        {"password_hash_threads",
         IntSetter([](ServerConfig& c) -> int& { return c.accounts.nHashThreads; }, 1, 256)},
        {"login_failures_per_account",
         IntSetter([](ServerConfig& c) -> int& { return c.accounts.nFailuresPerAccount; }, 1,
                   1000000)},
        {"login_failures_per_address",
         IntSetter([](ServerConfig& c) -> int& { return c.accounts.nFailuresPerAddress; }, 1,
                   1000000)},
        {"login_failure_window_seconds",
         IntSetter([](ServerConfig& c) -> UnixTime& { return c.accounts.tFailureWindow; }, 1,
                   86400 * 30)},
        {"login_flood_failures",
         IntSetter([](ServerConfig& c) -> int& { return c.accounts.nFloodFailures; }, 1,
                   100000000)},
        {"signup_taken_answers_per_address",
         IntSetter([](ServerConfig& c) -> int& { return c.accounts.nTakenAnswersPerAddress; }, 1,
                   1000000)},
        {"signups_per_address",
         IntSetter([](ServerConfig& c) -> int& { return c.accounts.nSignUpsPerAddress; }, 1,
                   1000000)},
        {"signup_window_seconds",
         IntSetter([](ServerConfig& c) -> UnixTime& { return c.accounts.tSignUpWindow; }, 1,
                   86400 * 30)},
        {"language",
         TextSetter([](ServerConfig& c) -> std::string& { return c.accounts.sLanguage; })},
        {"user_timezone",
         TextSetter([](ServerConfig& c) -> std::string& { return c.accounts.sUserTimezone; })},
        {"week_start",
         TextSetter([](ServerConfig& c) -> std::string& { return c.accounts.sWeekStart; })},
    };
    return setters;
}

// Names whose values are file or folder paths and get relative-path resolution in Apply; postgres
// is a connection string and is left out.
bool IsPathSetting(const std::string& name) {
    return name == "cert" || name == "key" || name == "sqlite_path" || name == "releases_dir" ||
           name == "release_key" || name == "port_file" || name == "faults";
}

// A relative path in the settings file is taken from the file's folder, one
// on the command line from the current folder.
Result<void> Apply(ServerConfig& config, const std::string& name, const std::string& value,
                   const std::string& where, const std::filesystem::path& base) {
    auto it = Setters().find(name);
    if (it == Setters().end()) return Bad(where + "unknown setting \"" + name + "\"");
    std::string resolved = value;
    // Empty values are not resolved and stay empty, so LoadConfig later fills in the default under
    // the data folder. Example: "cert = tls/c.pem" in /etc/wexo/wexo-server.conf becomes
    // /etc/wexo/tls/c.pem.
    if (IsPathSetting(name) && !value.empty() && std::filesystem::path(value).is_relative())
        resolved = (base / value).lexically_normal().string();
    auto r = it->second(config, name, resolved);
    // The setter's message gets the file-and-line or option prefix in front.
    if (!r) return Bad(where + r.error().message);
    return {};
}

std::string Joined(const std::string& dir, const std::string& name) {
    // Avoids a doubled slash; an empty folder yields the bare name.
    if (dir.empty() || dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

}  // namespace

Result<CommandLine> ParseCommandLine(int argc, const char* const* argv) {
    CommandLine command;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A bare "--" has only two characters, so it is taken as a command or argument.
        if (arg.rfind("--", 0) == 0 && arg.size() > 2) {
            std::string name = arg.substr(2);
            std::string value;
            std::size_t eq = name.find('=');
            if (eq != std::string::npos) {
                value = name.substr(eq + 1);
                name = name.substr(0, eq);
            } else if (name == "help") {
                value = "on";
            } else {
                if (i + 1 >= argc) return Bad("the option --" + name + " needs a value");
                value = argv[++i];
            }
            // Options live in a map keyed by normalized name, so a repeated option keeps its last
            // value.
            command.options[Normalized(name)] = value;
        } else if (command.sCommand.empty()) {
            command.sCommand = arg;
        } else {
            command.vArguments.push_back(arg);
        }
    }
    return command;
}

std::string DataDirFor(const CommandLine& command) {
    // Precedence is --data-dir, then WEXO_DATA_DIR, then XDG_DATA_HOME plus wexo-server, then
    // HOME/.local/share/wexo-server. An empty variable counts as unset, and without HOME the path
    // is relative to the current folder.
    if (auto it = command.options.find("data_dir"); it != command.options.end()) return it->second;
    if (const char* env = std::getenv("WEXO_DATA_DIR"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return Joined(xdg, "wexo-server");
    const char* home = std::getenv("HOME");
    return Joined(Joined(home && *home ? home : ".", ".local/share"), "wexo-server");
}

Result<ServerConfig> LoadConfig(const CommandLine& command) {
    ServerConfig config;
    std::error_code ec;
    // The current folder is the base for relative paths given on the command line.
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    config.sDataDir =
        std::filesystem::absolute(DataDirFor(command), ec).lexically_normal().string();
    // Set before the file is read, so both the file and the options can change it.
    config.http.nPort = 8443;

    bool explicitFile = command.options.count("config") != 0;
    config.sConfigFile =
        explicitFile ? command.options.at("config") : Joined(config.sDataDir, "wexo-server.conf");
    // Made absolute so that its parent folder can serve as the base for relative paths inside the
    // file.
    config.sConfigFile =
        std::filesystem::absolute(config.sConfigFile, ec).lexically_normal().string();
    const std::filesystem::path fileFolder =
        std::filesystem::path(config.sConfigFile).parent_path();
    std::ifstream file(config.sConfigFile);
    // Only a file named with --config must exist; a missing default file leaves the loop below
    // with nothing to read.
    if (!file && explicitFile)
        return Bad("cannot read the config file \"" + config.sConfigFile + "\"");
    std::string line;
    int number = 0;
    while (file && std::getline(file, line)) {
        // Every line is counted, including the blank and comment lines skipped next, so error
        // messages point at the right line.
        ++number;
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        // Split at the first '=', so a value may itself contain '=', as a postgres connection
        // string does.
        std::size_t eq = line.find('=');
        std::string where = config.sConfigFile + ":" + std::to_string(number) + ": ";
        if (eq == std::string::npos) return Bad(where + "expected NAME = VALUE");
        if (auto r = Apply(config, Normalized(Trim(line.substr(0, eq))), Trim(line.substr(eq + 1)),
                           where, fileFolder);
            !r)
            return r.error();
    }
    // Applied after the file, so options win. std::map visits options in name order, not typed
    // order, so --listen with a port and --port together always end with the --port value.
    for (const auto& [name, value] : command.options) {
        // These steer the loading itself and are not in the setter table, where they would be
        // reported as unknown.
        if (name == "data_dir" || name == "config" || name == "help") continue;
        if (auto r = Apply(config, name, value, "--" + name + ": ", cwd); !r) return r.error();
    }

    // Defaults come after both layers, so an empty value from the file or the options also falls
    // back here.
    if (config.sSqlitePath.empty()) config.sSqlitePath = Joined(config.sDataDir, "wexo-server.db");
    if (config.sReleasesDir.empty()) config.sReleasesDir = Joined(config.sDataDir, "releases");
    if (config.sReleaseKeyFile.empty())
        config.sReleaseKeyFile = Joined(config.sDataDir, "release-key");
    if (config.http.sCertFile.empty())
        config.http.sCertFile = Joined(config.sDataDir, "tls/cert.pem");
    if (config.http.sKeyFile.empty()) config.http.sKeyFile = Joined(config.sDataDir, "tls/key.pem");
    // Checked on the final values, since storage and postgres may come from different layers.
    if (config.sStorage == "postgresql" && config.sPostgres.empty())
        return Bad(
            "\"storage = postgresql\" needs \"postgres\", the connection string of the database");
    return config;
}

// Writes the given configuration's current values, so init's file holds absolute paths and the
// defaults already filled in. Every uncommented name is one the setter table knows. registration
// and log_level are always written as on and info, and optional settings appear as commented
// examples.
std::string DefaultConfigText(const ServerConfig& c) {
    std::ostringstream s;
    s << "# wexo-server settings: NAME = VALUE. Command-line options --NAME VALUE\n"
         "# override them. Lines starting with # are comments.\n\n"
         "# Address and port to listen on (HTTPS only).\n"
      << "listen = " << c.http.sHost << ":" << c.http.nPort << "\n"
      << "# Certificate (PEM, with its chain) and private key.\n"
      << "cert = " << c.http.sCertFile << "\n"
      << "key = " << c.http.sKeyFile << "\n\n"
      << "# sqlite (one file, the default) or postgresql (several servers on one\n"
         "# database behind a load balancer).\n"
      << "storage = " << c.sStorage << "\n"
      << "sqlite_path = " << c.sSqlitePath << "\n"
      << (c.sPostgres.empty() ? std::string("# postgres = host=/var/run/postgresql dbname=wexo\n")
                              : "postgres = " + c.sPostgres + "\n")
      << "# Database connections of this process.\n"
      << "connections = " << c.nConnections << "\n\n"
      << "# Folder of the releases that `wexo-server release add` signed, for the\n"
      << "# update check.\n"
      << "releases_dir = " << c.sReleasesDir << "\n"
      << "# Secret key that `wexo-server release add` signs releases with (made by\n"
      << "# `wexo-server release keygen`; better kept on another machine).\n"
      << "# release_key = " << c.sReleaseKeyFile << "\n"
      << "# Address under which users reach this server, for the links it hands out.\n"
      << "# public_url = https://tasks.example.com\n"
      << "# Shown on the forgot-password page.\n"
      << "# admin_contact = admin@example.com\n"
      << "# Whether /register makes accounts; off leaves it to `wexo-server adduser`.\n"
      << "registration = on\n\n"
      << "# Threads that run requests once they are read.\n"
      << "workers = " << c.http.nWorkers << "\n"
      << "max_body_bytes = " << c.http.nMaxBodyBytes << "\n"
      << "# Open connections at most, and from one address.\n"
      << "max_connections = " << c.http.nMaxConnections << "\n"
      << "connections_per_address = " << c.http.nConnectionsPerAddress << "\n"
      << "# Deadlines of slow clients: the TLS handshake, a request's head, an idle\n"
      << "# kept-alive connection; bodies and answers must move at least this fast.\n"
      << "handshake_seconds = " << c.http.nHandshakeSeconds << "\n"
      << "header_seconds = " << c.http.nHeaderSeconds << "\n"
      << "keep_alive_seconds = " << c.http.nKeepAliveSeconds << "\n"
      << "min_bytes_per_second = " << c.http.nMinBytesPerSecond << "\n"
      << "# How long a stop waits for the requests in flight.\n"
      << "shutdown_seconds = " << c.http.nShutdownSeconds << "\n"
      << "# Proxies whose X-Forwarded-For names the client (comma-separated).\n"
      << "# trusted_proxies = 10.0.0.2\n\n"
      << "# Failed logins allowed in one window for one account from one address,\n"
      << "# and from one address over all accounts; then that address waits.\n"
      << "login_failures_per_account = " << c.accounts.nFailuresPerAccount << "\n"
      << "login_failures_per_address = " << c.accounts.nFailuresPerAddress << "\n"
      << "login_failure_window_seconds = " << c.accounts.tFailureWindow << "\n"
      << "# Failed logins of one account from all addresses in one window beyond\n"
      << "# which it is checked once a second from addresses it was never used from.\n"
      << "login_flood_failures = " << c.accounts.nFloodFailures << "\n"
      << "signups_per_address = " << c.accounts.nSignUpsPerAddress << "\n"
      << "signup_taken_answers_per_address = " << c.accounts.nTakenAnswersPerAddress << "\n"
      << "signup_window_seconds = " << c.accounts.tSignUpWindow << "\n"
      << "# Argon2id work factors for new password hashes.\n"
      << "password_hash_ops = " << c.accounts.cost.nOps << "\n"
      << "password_hash_memory_kib = " << c.accounts.cost.nMemoryBytes / 1024 << "\n\n"
      << "# debug, info, warning or error.\n"
      << "log_level = info\n";
    return s.str();
}

}  // namespace wexo::server
