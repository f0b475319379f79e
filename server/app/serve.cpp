/*
 * Runs the service: opens storage, builds the account, sync and update services, starts the HTTPS
 * server, optionally writes its port to a file, and serves until SIGTERM or SIGINT. A separate
 * thread waits for those signals and calls Stop, after which Serve returns. The main thread then
 * wakes the waiter if no signal came and joins it.
 */
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "commands.h"
#include "open_storage.h"
#include "server/http_server.h"
#include "server/sync_service.h"
#include "server/update_service.h"

namespace wexo::server {

namespace {

bool WritePortFile(const std::string& path, int port) {
    // The port goes to a neighbouring file that is then renamed onto the path. A reader of the
    // path therefore sees either no file or a complete port number.
    std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary);
        out << port << "\n";
        if (!out) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    return !ec;
}

// Each connection takes a descriptor: raise the soft limit to the hard one
// and keep max_connections below it, with room for files and databases.
int ConnectionsWithinDescriptorLimit(int wanted, Log& log) {
    rlimit limit{};
    // If the limit cannot be read, the wanted count is kept unchanged.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return wanted;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    // 128 descriptors are kept back for files and databases. With a limit of 1024 and 16 wanted,
    // 16 stays. With a limit of 100, room is -28, so the floor of 8 is used.
    const long long room = static_cast<long long>(limit.rlim_cur) - 128;
    if (limit.rlim_cur == RLIM_INFINITY || wanted <= room) return wanted;
    const int allowed = room > 8 ? static_cast<int>(room) : 8;
    log.Warning("max_connections is " + std::to_string(allowed) + ", not " +
                std::to_string(wanted) + ": the process may open only " +
                std::to_string(limit.rlim_cur) + " files");
    return allowed;
}

}  // namespace

int RunServe(const ServerConfig& config) {
    // Every thread started from here on leaves these signals to the one
    // thread that waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // The signals are blocked before any thread starts, so every thread inherits the mask and only
    // the sigwait below receives them.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Ignoring SIGPIPE makes a write to a closed connection fail with an error instead of ending
    // the process.
    signal(SIGPIPE, SIG_IGN);

    Log log(config.logLevel);
    auto storage = OpenConfiguredStorage(config);
    if (!storage) {
        log.Error("cannot open the database: " + storage.error().message);
        return 1;
    }
    AccountService accounts(*storage.value(), config.accounts);
    SyncService sync(*storage.value());
    UpdateService updates(config.sReleasesDir);
    HttpOptions httpOptions = config.http;
    // The configured maximum is lowered when the descriptor limit cannot hold it.
    httpOptions.nMaxConnections =
        ConnectionsWithinDescriptorLimit(httpOptions.nMaxConnections, log);
    HttpServer http(httpOptions, Services{accounts, sync, updates}, log);
    auto port = http.Listen();
    if (!port) {
        log.Error(port.error().message);
        return 1;
    }
    if (!config.sPortFile.empty() && !WritePortFile(config.sPortFile, port.value())) {
        log.Error("cannot write the port file \"" + config.sPortFile + "\"");
        return 1;
    }
    log.Info("listening on https://" + config.http.sHost + ":" + std::to_string(port.value()) +
             " (storage: " +
             (config.sStorage == "postgresql" ? std::string("postgresql")
                                              : "sqlite " + config.sSqlitePath) +
             ")");

    // served tells the waiter whether Serve has already returned.
    std::atomic<bool> served{false};
    std::thread waiter([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        if (served.load()) return;
        log.Info(std::string("stopping on ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                 ": finishing the requests in flight");
        http.Stop();
    });
    http.Serve();
    served.store(true);
    // If Serve returned without a signal, the waiter is still in sigwait. This SIGTERM wakes it,
    // it sees served and leaves without calling Stop, so join returns.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    log.Info("stopped");
    return 0;
}

}  // namespace wexo::server
