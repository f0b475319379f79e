#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class SSLServer;
}

namespace wexo::test {

// An HTTPS peer on 127.0.0.1 (a port chosen by the system):
//   GET|POST /status/<n>    answers status n
//   GET /v1/settings        200 with a settings answer
//   GET /slow               answers only after ReleaseSlow()
//   GET /download           200 with DownloadBytes()
//   GET /download-cut       announces DownloadBytes().size() bytes, sends half, hangs up
//   GET /v1/sync_many       200 with the body SetSyncAnswer gave (JSON)
class TestHttpsServer {
public:
    struct Seen {
        std::string sMethod;
        std::string sPath;
        std::string sBody;
        std::multimap<std::string, std::string> headers;  // names in lower case
        int nRemotePort = 0;
        std::string Header(const std::string& name) const;
    };

    TestHttpsServer(const std::string& certFile, const std::string& keyFile);
    ~TestHttpsServer();
    TestHttpsServer(const TestHttpsServer&) = delete;
    TestHttpsServer& operator=(const TestHttpsServer&) = delete;

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const;
    std::vector<Seen> Requests() const;
    void ReleaseSlow();
    void SetSyncAnswer(std::string body);

    static const std::string& DownloadBytes();

private:
    void Record(const void* request);

    std::unique_ptr<httplib::SSLServer> m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_bReleased = false;
    std::vector<Seen> m_seen;
    std::string m_sSyncAnswer;
};

}  // namespace wexo::test
