#pragma once

// Boost 1.74's awaitable.hpp uses std::exchange without including it.
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "dispatcher.h"
#include "http_message.h"
#include "server/http_server.h"
#include "server/log.h"

namespace wexo::server {

namespace net = boost::asio;
namespace beast = boost::beast;

class Connection;

// What every connection shares with the server that accepted it.
class ServerCore {
public:
    virtual ~ServerCore() = default;

    virtual const HttpOptions& Options() const = 0;
    virtual Dispatcher& Dispatch() = 0;
    virtual Log& Logger() = 0;
    virtual net::ssl::context& Tls() = 0;
    virtual net::thread_pool& Workers() = 0;
    // Stopping: idle connections close, busy ones end after their request.
    virtual bool Stopping() const = 0;
    // So many connections are open that idle ones should make room.
    virtual bool Crowded() const = 0;
    // A connection has ended.
    virtual void Forget(Connection& connection) = 0;
};

// One client connection: TLS, then requests one after another, each within
// its deadlines. Runs on its own strand; requests are handed to the
// workers, so a slow client holds no thread.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(ServerCore& core, net::ip::tcp::socket socket, std::string address);

    const std::string& Address() const { return m_address; }
    net::any_io_executor Executor() { return m_stream.get_executor(); }

    // Started once, on the socket's strand; the coroutine owns the
    // connection until it ends.
    static net::awaitable<void> Run(std::shared_ptr<Connection> self);

    // From any thread: ends the connection if it waits for a request (at
    // once), or in any case (CloseNow).
    void CloseIfIdle();
    void CloseNow();

private:
    using Stream = beast::ssl_stream<beast::tcp_stream>;
    using Clock = std::chrono::steady_clock;

    struct Exchange;

    net::awaitable<void> Serve();
    net::awaitable<bool> ServeOne(int served);
    net::awaitable<bool> ReadBody(Exchange& x);
    net::awaitable<void> Write(Exchange& x, bool keepAlive);
    net::awaitable<void> Answer(Exchange& x, int status, std::string_view message);
    net::awaitable<void> LingeringClose();
    void LogLine(const Exchange& x) const;
    Clock::duration Allowance(std::size_t bytes) const;

    ServerCore& m_core;
    Stream m_stream;
    beast::flat_buffer m_buffer;
    std::string m_address;
    std::atomic<bool> m_idle{false};
    bool m_closed = false;
};

}  // namespace wexo::server
