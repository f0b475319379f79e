#include <pthread.h>
#include <signal.h>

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

}  // namespace

int RunServe(const ServerConfig& config) {
    // Every thread started from here on leaves these signals to the one
    // thread that waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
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
    HttpServer http(config.http, Services{accounts, sync, updates}, log);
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
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    log.Info("stopped");
    return 0;
}

}  // namespace wexo::server
