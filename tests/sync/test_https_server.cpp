#include "test_https_server.h"

#include <httplib.h>

#include <cctype>
#include <chrono>
#include <stdexcept>

namespace wexo::test {

namespace {

std::string Lower(std::string s) {
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::string TestHttpsServer::Seen::Header(const std::string& name) const {
    // Returns one value stored under the lower-cased name, or an empty string when the header is
    // absent.
    const auto it = headers.find(Lower(name));
    return it == headers.end() ? std::string() : it->second;
}

void TestHttpsServer::SetSyncAnswer(std::string body) {
    std::lock_guard lock(m_mutex);
    m_sSyncAnswer = std::move(body);
}

const std::string& TestHttpsServer::DownloadBytes() {
    // Built once on first use: 200000 bytes from a fixed formula, so a client can compare what it
    // received byte by byte.
    static const std::string bytes = [] {
        std::string s(200000, '\0');
        for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
        return s;
    }();
    return bytes;
}

TestHttpsServer::TestHttpsServer(const std::string& certFile, const std::string& keyFile)
    : m_server(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())) {
    httplib::SSLServer& s = *m_server;
    if (!s.is_valid()) throw std::runtime_error("test server: certificate not usable");
    s.set_tcp_nodelay(true);
    // A one-second keep-alive timeout makes idle connections close soon after a test.
    s.set_keep_alive_timeout(1);

    const auto status = [this](const httplib::Request& req, httplib::Response& res) {
        Record(&req);
        // matches[1] is the digits captured from the path, so /status/503 answers 503.
        res.status = std::stoi(req.matches[1]);
        res.set_header("X-Wexo-Test", "status");
        res.set_content("status body", "text/plain");
    };
    s.Get(R"(/status/(\d+))", status);
    s.Post(R"(/status/(\d+))", status);
    s.Get("/v1/settings", [this](const httplib::Request& req, httplib::Response& res) {
        Record(&req);
        res.set_content(R"({"id": "u1", "account": "ann@example.com", "language": "en"})",
                        "application/json");
    });
    s.Get("/v1/sync_many", [this](const httplib::Request& req, httplib::Response& res) {
        Record(&req);
        std::lock_guard lock(m_mutex);
        res.set_content(m_sSyncAnswer, "application/json");
    });
    s.Get("/slow", [this](const httplib::Request& req, httplib::Response& res) {
        Record(&req);
        std::unique_lock lock(m_mutex);
        // Waits until ReleaseSlow() sets the flag, or at most 60 seconds, then answers either way.
        m_released.wait_for(lock, std::chrono::seconds(60), [this] { return m_bReleased; });
        res.set_content("late", "text/plain");
    });
    s.Get("/download", [this](const httplib::Request& req, httplib::Response& res) {
        Record(&req);
        res.set_content(DownloadBytes(), "application/octet-stream");
    });
    s.Get("/download-cut", [this](const httplib::Request& req, httplib::Response& res) {
        Record(&req);
        const std::string& bytes = DownloadBytes();
        // The full size is announced, but only bytes before the middle are written (100000 of
        // 200000); the provider then returns false, ending the response early.
        res.set_content_provider(bytes.size(), "application/octet-stream",
                                 [&bytes](size_t offset, size_t, httplib::DataSink& sink) {
                                     const size_t half = bytes.size() / 2;
                                     if (offset >= half) return false;
                                     sink.write(bytes.data() + offset, half - offset);
                                     return true;
                                 });
    });

    m_port = s.bind_to_any_port("127.0.0.1");
    // bind_to_any_port gives a negative value when binding fails.
    if (m_port <= 0) throw std::runtime_error("test server: no port");
    // The socket listens already; connections wait in its backlog until
    // the loop accepts them.
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() only reaches a loop that has started; wait for the start (a
    // matter of the thread being scheduled).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!m_server->is_running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            // The destructor does not run when a constructor throws, so the loop is stopped and
            // the thread joined here; destroying a joinable std::thread would terminate the
            // program.
            m_server->stop();
            m_thread.join();
            throw std::runtime_error("test server: did not start");
        }
        std::this_thread::yield();
    }
}

TestHttpsServer::~TestHttpsServer() {
    // Freed first, so a handler blocked in /slow returns at once instead of holding shutdown for
    // up to 60 seconds.
    ReleaseSlow();
    m_server->stop();
    if (m_thread.joinable()) m_thread.join();
}

std::string TestHttpsServer::Url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(m_port) + path;
}

void TestHttpsServer::Record(const void* request) {
    // The header only forward-declares httplib::SSLServer, so the request comes in as void* and is
    // cast back here.
    const auto& req = *static_cast<const httplib::Request*>(request);
    Seen seen;
    seen.sMethod = req.method;
    seen.sPath = req.path;
    seen.sBody = req.body;
    for (const auto& [name, value] : req.headers) seen.headers.emplace(Lower(name), value);
    seen.nRemotePort = req.remote_port;
    std::lock_guard lock(m_mutex);
    m_seen.push_back(std::move(seen));
}

std::vector<TestHttpsServer::Seen> TestHttpsServer::Requests() const {
    std::lock_guard lock(m_mutex);
    // Returns a copy, so callers can read it while handlers keep appending.
    return m_seen;
}

void TestHttpsServer::ReleaseSlow() {
    {
        std::lock_guard lock(m_mutex);
        // The flag is set under the lock the /slow wait uses, so a waiter that checks it just
        // before notify_all cannot miss the release.
        m_bReleased = true;
    }
    m_released.notify_all();
}

}  // namespace wexo::test
