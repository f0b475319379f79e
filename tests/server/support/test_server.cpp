#include "servertest/test_server.h"

namespace wexo::test {

TestServer::TestServer() {
    accounts.cost.nOps = 1;
    accounts.cost.nMemoryBytes = 8 * 1024;
    http.sHost = "127.0.0.1";
    http.nPort = 0;
    http.nWorkers = 16;
    sReleasesDir = m_dir.File("releases");
}

TestServer::~TestServer() {
    Stop();
}

namespace {

// One CA and certificate serve every server of a test program.
bool SharedCertificates(TestCertificates& out, std::string* why) {
    static TempDir dir;
    static TestCertificates certificates;
    static std::string failure;
    static const bool made = MakeTestCertificates(dir.Path(), certificates, &failure);
    if (!made) {
        *why = failure;
        return false;
    }
    out = certificates;
    return true;
}

}  // namespace

bool TestServer::Start(const StorageLocation& location, std::string* why) {
    if (!SharedCertificates(m_certificates, why)) return false;
    m_storage = OpenStorage(location, 8);
    if (!m_storage) {
        *why = "the " + location.sBackend + " storage did not open";
        return false;
    }
    m_accounts = std::make_unique<server::AccountService>(*m_storage, accounts);
    m_sync = std::make_unique<server::SyncService>(*m_storage);
    m_updates = std::make_unique<server::UpdateService>(sReleasesDir);
    // Quiet unless something goes wrong.
    m_log = std::make_unique<server::Log>(server::Log::Level::kWarning);
    http.sCertFile = m_certificates.sCertFile;
    http.sKeyFile = m_certificates.sKeyFile;
    m_http = std::make_unique<server::HttpServer>(
        http, server::Services{*m_accounts, *m_sync, *m_updates}, *m_log);
    auto port = m_http->Listen();
    if (!port) {
        *why = port.error().message;
        return false;
    }
    m_port = port.value();
    m_thread = std::thread([this] { m_http->Serve(); });
    return true;
}

void TestServer::Stop() {
    if (m_http) m_http->Stop();
    if (m_thread.joinable()) m_thread.join();
}

bool TestServer::AddAccount(const std::string& name, const std::string& password) {
    server::SignUp request{name, name + "@example.com", password, password};
    return m_accounts->AddUser(request).ok();
}

}  // namespace wexo::test
