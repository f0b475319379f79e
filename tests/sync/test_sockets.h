#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace wexo::test {

// A port on 127.0.0.1 that is bound but not listening: connecting to it is
// refused at once, and nobody else can take it meanwhile.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// Accepts connections on 127.0.0.1 and closes them without a word.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    int Port() const { return m_port; }

private:
    int m_listen = -1;
    int m_stop[2] = {-1, -1};
    int m_port = 0;
    std::thread m_thread;
};

// An HTTP proxy on 127.0.0.1 that only tunnels (CONNECT) to 127.0.0.1.
// With required credentials ("user:password") it answers 407 until a
// request carries them as basic proxy authorization.
class ConnectProxy {
public:
    explicit ConnectProxy(std::optional<std::string> requiredCredentials = std::nullopt);
    ~ConnectProxy();
    ConnectProxy(const ConnectProxy&) = delete;
    ConnectProxy& operator=(const ConnectProxy&) = delete;

    int Port() const { return m_port; }
    int Tunnels() const { return m_tunnels.load(); }
    int Refusals() const { return m_refusals.load(); }
    std::vector<std::string> Targets() const;

private:
    void AcceptLoop();
    void Serve(int client);
    void Relay(int client, int target);

    std::optional<std::string> m_credentials;
    int m_listen = -1;
    int m_stop[2] = {-1, -1};
    int m_port = 0;
    std::atomic<int> m_tunnels{0};
    std::atomic<int> m_refusals{0};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_targets;
    std::vector<std::thread> m_workers;
    std::thread m_thread;
};

}  // namespace wexo::test
