#pragma once

#include <memory>
#include <string>
#include <thread>

#include "server/account_service.h"
#include "server/http_server.h"
#include "server/log.h"
#include "server/storage.h"
#include "server/sync_service.h"
#include "server/update_service.h"
#include "servertest/test_ca.h"
#include "servertest/test_storage.h"
#include "testsupport/temp_dir.h"

namespace wexo::test {

// The whole service in this process: storage, services and the HTTPS layer
// on 127.0.0.1 and a free port, with a CA made for the test. Password hashing
// is cheap unless the test sets its own cost.
class TestServer {
public:
    TestServer();
    ~TestServer();

    server::HttpOptions http;
    server::AccountOptions accounts;
    std::string sReleasesDir;

    // False, with the reason in *why, when anything fails to start.
    bool Start(const StorageLocation& location, std::string* why);
    void Stop();

    int Port() const { return m_port; }
    const TestCertificates& Certificates() const { return m_certificates; }
    server::Storage& Storage() { return *m_storage; }
    server::AccountService& Accounts() { return *m_accounts; }

    // An account with this name, "<name>@example.com" and the password.
    bool AddAccount(const std::string& name, const std::string& password);

private:
    TempDir m_dir;
    TestCertificates m_certificates;
    std::unique_ptr<server::Storage> m_storage;
    std::unique_ptr<server::AccountService> m_accounts;
    std::unique_ptr<server::SyncService> m_sync;
    std::unique_ptr<server::UpdateService> m_updates;
    std::unique_ptr<server::Log> m_log;
    std::unique_ptr<server::HttpServer> m_http;
    std::thread m_thread;
    int m_port = 0;
};

}  // namespace wexo::test
