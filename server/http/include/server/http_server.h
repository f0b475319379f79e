#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "server/account_service.h"
#include "server/log.h"
#include "server/result.h"
#include "server/sync_service.h"
#include "server/update_service.h"

namespace wexo::server {

struct HttpOptions {
    std::string sHost = "127.0.0.1";
    int nPort = 8443;       // 0: any free port (see Listen)
    std::string sCertFile;  // PEM, the server's certificate first, then its chain
    std::string sKeyFile;   // PEM private key
    // Threads that run requests once they are read (password checks,
    // database work, answers). Connections themselves hold no thread.
    int nWorkers = 64;
    std::size_t nMaxBodyBytes = 1u << 20;
    // Open connections at most, and from one client address (proxies in
    // vTrustedProxies excepted). Beyond three quarters of the first, idle
    // kept-alive connections are closed at once.
    int nMaxConnections = 4096;
    int nConnectionsPerAddress = 64;
    // Deadlines: the TLS handshake; a request's head, from its first byte;
    // an idle kept-alive connection. Bodies and answers must move at
    // nMinBytesPerSecond after the head's allowance.
    int nHandshakeSeconds = 10;
    int nHeaderSeconds = 10;
    int nMinBytesPerSecond = 1024;
    int nKeepAliveSeconds = 5;
    int nKeepAliveRequests = 1000;
    // A stop lets requests in flight finish for this long, then closes
    // whatever is still open.
    int nShutdownSeconds = 10;
    // The site's address as users reach it ("https://tasks.example.com"):
    // release manifests name their downloads under it, and the sign-up form
    // accepts it as its Origin. Never taken from a request's Host.
    std::string sPublicUrl;
    // Shown on the forgot-password page: how to reach the administrator.
    std::string sAdminContact;
    // Whether the web site makes accounts (otherwise only the administrator).
    bool bRegistration = true;
    // Addresses of proxies whose X-Forwarded-For names the real client.
    std::vector<std::string> vTrustedProxies;
    // A file of injected faults, for tests of clients only (see faults.h).
    std::string sFaultsFile;
};

struct Services {
    AccountService& accounts;
    SyncService& sync;
    UpdateService& updates;
};

// HTTP/1.1 over TLS. Translates requests into service calls and their
// results into answers; the rules live in the services.
class HttpServer {
public:
    HttpServer(HttpOptions options, Services services, Log& log);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Loads the certificate and binds the address. Returns the bound port
    // (the chosen one when nPort is 0). A port in use is an error.
    Result<int> Listen();

    // Serves until Stop(). Requests in flight then finish (within
    // nShutdownSeconds); idle connections close at once.
    void Serve();

    // Stops accepting connections. Any thread, any time after Listen().
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace wexo::server
