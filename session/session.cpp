/*
 * Runs one session of the program. The constructor settles the data folder, the service addresses
 * and an HTTP client that reads the account, password and proxy through callbacks. StartDataLayer
 * then brings up the folder lock, the task store, the sync engine and its worker in that order,
 * and StopDataLayer tears them down in reverse. While the store lives, g_pStore points at it.
 */
#include "session/session.h"

#include <cerrno>
#include <filesystem>

#include "settings/session_account.h"
#include "settings/user_setting.h"

namespace wexo {

namespace fs = std::filesystem;

Session::Session(SessionOptions options) : m_options(std::move(options)) {
    m_sDataDir = ResolveDataDir(m_options.sDataDir);
    const ServiceSettings settings = LoadServiceSettings();
    m_addresses = ResolveServiceAddresses(settings.addresses, m_options.commandLine);
    m_sUpdateKey = settings.sUpdateKey;

    HttpContext context;
    // These are callbacks, not values: each request reads the account, password and proxy record
    // afresh, so changes made after construction still reach the client.
    context.account = [] { return GetSessionAccount(); };
    context.password = [] { return GetSessionPassword(); };
    context.connection = [] {
        UserSetting record;
        LoadUserSetting(record);
        return ConnectionSettings{record.nProxyMode, ProxyHostText(record), ProxyPortText(record)};
    };
    context.proxyCredentials = m_options.proxyCredentials;
    context.sExtraCaFile =
        m_options.sExtraCaFile.empty() ? settings.sExtraCaFile : m_options.sExtraCaFile;
    context.timeout = settings.timeout;
    // Only a positive value overrides the stored timeout: "2500" gives 2500 ms, while "0" or text
    // that atol reads as 0 keeps the stored timeout.
    if (const char* t = std::getenv("WEXO_HTTP_TIMEOUT_MS"); t && std::atol(t) > 0)
        context.timeout = std::chrono::milliseconds(std::atol(t));
    context.sDownloadDir = ExecutableDir();
    if (!m_options.sVersion.empty()) context.sVersion = m_options.sVersion;
    m_http = std::make_unique<HttpClient>(std::move(context));
}

Session::~Session() {
    StopDataLayer();
}

bool Session::KeepCommandLineService() const {
    const ServiceAddresses& given = m_options.commandLine;
    // With nothing given on the command line there is nothing to keep, and that counts as success.
    if (given.sApiBase.empty() && given.sUpdateServer.empty() && given.sAccountSite.empty() &&
        m_options.sExtraCaFile.empty())
        return true;
    ServiceSettings settings = LoadServiceSettings();
    if (!given.sApiBase.empty()) settings.addresses.sApiBase = given.sApiBase;
    if (!given.sUpdateServer.empty()) settings.addresses.sUpdateServer = given.sUpdateServer;
    if (!given.sAccountSite.empty()) settings.addresses.sAccountSite = given.sAccountSite;
    if (!m_options.sExtraCaFile.empty()) {
        std::error_code ec;
        // The CA path is stored absolute when possible, so it still resolves from another working
        // folder; if that fails, it is stored as given.
        const fs::path ca = fs::absolute(m_options.sExtraCaFile, ec);
        settings.sExtraCaFile = ec ? m_options.sExtraCaFile : ca.string();
    }
    return SaveServiceSettings(settings);
}

WxResult Session::StartDataLayer() {
    if (int err = m_lock.Acquire(m_sDataDir, m_options.sProgram, &m_sLockHolder))
        return static_cast<WxResult>(err);
    m_bStopping = false;
    m_store = std::make_unique<TaskStore>(m_sDataDir);
    g_pStore = m_store.get();
    const WxResult code = m_store->OpenDatabase();
    // Another program's file is left alone: no table of ours goes into it.
    if (code == WX_E_DB_FOREIGN) return code;
    if (m_store->CreateSchema() != WX_OK) return WX_E_STORE_START;
    if (m_options.bFlushEachCommit) m_store->FlushEachCommit();
    if (m_options.bLoadStore && m_store->LoadStore() != WX_OK) return WX_E_STORE_START;

    SyncEnvironment environment;
    environment.store = m_store.get();
    environment.http = m_http.get();
    environment.sApiBase = m_addresses.sApiBase;
    environment.relogin = m_options.relogin;
    environment.report = m_options.report;
    environment.threadStart = m_options.threadStart;
    if (m_options.bSelfUpdate) {
        UpdateCheck check{m_addresses.sUpdateServer, m_http->Context().sVersion, m_sUpdateKey,
                          CurrentInstallPlace()};
        // Each run copies the current HTTP context and adds a cancel test on m_bStopping, so
        // StopDataLayer can cut a running check short.
        environment.updateCheck = [this, check] {
            HttpContext context = m_http->Context();
            context.cancelled = [this] { return m_bStopping.load(); };
            CheckForUpdate(context, check);
            if (m_options.updateDone) m_options.updateDone(LastUpdateStatus());
        };
    }
    m_engine = std::make_unique<SyncEngine>(std::move(environment));
    m_worker = std::make_unique<SyncWorker>(*m_engine);
    return code;
}

void Session::StopDataLayer(bool backup) {
    m_bStopping = true;
    // The worker goes before the engine it references, and the engine goes before the store it
    // points to.
    if (m_worker) m_worker->Stop();
    m_worker.reset();
    m_engine.reset();
    if (g_pStore == m_store.get()) g_pStore = nullptr;
    m_store.reset();
    if (backup) {
        std::error_code ec;
        const fs::path backupFile = fs::path(m_sDataDir) / kBackupDbFile;
        // An existing backup is never overwritten, and rename errors are swallowed by ec.
        if (!fs::exists(backupFile, ec))
            fs::rename(fs::path(m_sDataDir) / kLegacyDbFile, backupFile, ec);
    }
    m_lock.Release();
}

}  // namespace wexo
