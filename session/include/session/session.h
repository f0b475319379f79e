#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "session/service_settings.h"
#include "store/data_dir.h"
#include "store/task_store.h"
#include "sync/http_client.h"
#include "sync/sync_engine.h"
#include "update/self_update.h"

namespace wexo {

struct SessionOptions {
    std::string sProgram = "wexo";
    std::string sDataDir;           // --data-dir; empty: the usual resolution
    ServiceAddresses commandLine;   // --api-url= and its kin
    std::string sExtraCaFile;       // --ca-file; empty: the setting's
    std::function<bool()> relogin;  // the re-login prompt; may be empty
    std::function<bool(const std::string& proxy, int attempt, ProxyCredentials&)> proxyCredentials;
    SyncReport* report = nullptr;
    // Load every record into memory at the start (everything but a quick add
    // needs the collections).
    bool bLoadStore = true;
    // Flush every commit at once and leave the log at close (a program that
    // runs one command and ends).
    bool bFlushEachCommit = false;
    // The program's version, for the user agent and the update check; empty:
    // the HTTP client's.
    std::string sVersion;
    // Runs first on every thread the session starts (the crash handler's
    // per-thread set-up).
    std::function<void()> threadStart;
    // Check for a new version when the worker starts (the desktop program);
    // `updateDone` is told what the check found, on the worker's thread.
    bool bSelfUpdate = false;
    std::function<void(const UpdateStatus&)> updateDone;
};

// One session of the program: the data folder held, the store opened and
// loaded, the HTTP client and the sync engine wired to the user's settings.
// The only place where these concrete pieces meet.
class Session {
public:
    explicit Session(SessionOptions options);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

    // Takes the data folder, opens the database (the legacy file when there
    // is one), brings the schema up to date and loads the store. Returns
    // WX_S_DB_LEGACY for a legacy file, EWOULDBLOCK when another process
    // holds the folder (LockHolder() says which), WX_E_STORE_START when the
    // database cannot be used (the store's LastError() says why).
    WxResult StartDataLayer();
    // Stops the worker, frees the store and releases the folder; with
    // backup, moves a migrated legacy file to "wexo.backup.db".
    void StopDataLayer(bool backup = false);

    TaskStore& Store() { return *m_store; }
    HttpClient& Http() { return *m_http; }
    SyncEngine& Engine() { return *m_engine; }
    SyncWorker& Worker() { return *m_worker; }
    const std::string& DataDir() const { return m_sDataDir; }
    const std::string& LockHolder() const { return m_sLockHolder; }
    const ServiceAddresses& Addresses() const { return m_addresses; }
    // Stores the service addresses and certificate authority given on the
    // command line as the settings, so that later starts without them (from
    // the desktop's menu, the autostart entry, another command) reach the
    // same service. Called once a login against them succeeded.
    bool KeepCommandLineService() const;

private:
    SessionOptions m_options;
    std::string m_sDataDir;
    std::string m_sLockHolder;
    ServiceAddresses m_addresses;
    std::string m_sUpdateKey;
    // Set at the session's end: an update download in progress gives up.
    std::atomic<bool> m_bStopping{false};
    DataDirLock m_lock;
    std::unique_ptr<TaskStore> m_store;
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<SyncEngine> m_engine;
    std::unique_ptr<SyncWorker> m_worker;
};

}  // namespace wexo
