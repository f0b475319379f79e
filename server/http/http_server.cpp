/*
 * Runs the HTTP server over TLS. Listen sets up TLS, the faults, the routes and the dispatcher,
 * then binds the acceptor. Serve runs one single-threaded io_context per I/O thread, and request
 * work goes to a thread pool. Accept gives each new socket the next context in turn, checks it
 * with Admit against the global and per-address limits, and records it in a mutex-guarded map of
 * weak pointers, which Forget undoes. Stop posts BeginStop: the acceptor closes, the work guards
 * drop, idle connections close, and a timer force-closes the rest unless the last Forget cancels
 * it.
 */
#include "server/http_server.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "connection.h"
#include "dispatcher.h"
#include "faults.h"
#include "routes.h"

namespace wexo::server {

using tcp = net::ip::tcp;

namespace {

// TLS 1.2 only with forward secrecy and authenticated encryption; TLS 1.3
// has nothing else.
constexpr const char* kTls12Ciphers =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

// Reports the earliest error queued on this thread and clears the rest, so a later failure is not
// described by a stale entry.
std::string OpenSslError() {
    unsigned long code = ERR_get_error();
    if (code == 0) return "unknown TLS error";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    return text;
}

std::string AddressText(const tcp::endpoint& endpoint) {
    net::ip::address address = endpoint.address();
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6()).to_string();
    return address.to_string();
}

}  // namespace

struct HttpServer::Impl : ServerCore {
    using Clock = std::chrono::steady_clock;

    HttpOptions options;
    Services services;
    Log& log;
    RouteContext context;
    Routes routes;
    std::unique_ptr<Faults> faults;
    std::unique_ptr<Dispatcher> dispatcher;

    // One io_context per thread that moves bytes, each running alone, so a
    // connection's handlers never run at once and need no strand. The
    // first also accepts.
    std::vector<std::unique_ptr<net::io_context>> contexts;
    // Keeps each context's run from returning while it has no work; BeginStop clears these so the
    // threads can end.
    std::vector<net::executor_work_guard<net::io_context::executor_type>> keepRunning;
    std::size_t nextContext = 0;
    // The first context, which hosts the acceptor and the shutdown timer; contexts is declared
    // earlier, so it exists when this reference is bound.
    net::io_context& io;
    net::ssl::context tls{net::ssl::context::tls_server};
    std::unique_ptr<net::thread_pool> workers;
    tcp::acceptor acceptor{io};
    net::steady_timer shutdownTimer{io};
    bool bListening = false;

    std::atomic<bool> bStopping{false};
    std::atomic<int> nOpen{0};
    std::mutex mutex;
    // Keyed by the raw pointer so that Forget, given only a reference, can erase the entry; weak
    // pointers do not keep a closed connection alive.
    std::unordered_map<Connection*, std::weak_ptr<Connection>> open;
    // Open connections per client address; an entry is erased when its count drops to zero.
    std::unordered_map<std::string, int> perAddress;
    Clock::time_point lastSweep{};
    Clock::time_point lastRefusalNote{};

    Impl(HttpOptions o, Services s, Log& l)
        : options(std::move(o)),
          services(s),
          log(l),
          context{options, services, log, options.bRegistration},
          contexts(MakeContexts()),
          io(*contexts.front()) {}

    static std::vector<std::unique_ptr<net::io_context>> MakeContexts() {
        std::vector<std::unique_ptr<net::io_context>> all;
        // One to four contexts: eight cores give four, and an unknown core count (0) gives one.
        // The hint 1 tells each context that only one thread runs it.
        const unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
        for (unsigned i = 0; i < n; ++i) all.push_back(std::make_unique<net::io_context>(1));
        return all;
    }

    const HttpOptions& Options() const override { return options; }
    Dispatcher& Dispatch() override { return *dispatcher; }
    Log& Logger() override { return log; }
    net::ssl::context& Tls() override { return tls; }
    net::thread_pool& Workers() override { return *workers; }
    bool Stopping() const override { return bStopping; }
    bool Crowded() const override {
        // Three quarters of the limit, and at least 1: 4096 gives 3072, and a limit of 1 gives 1,
        // since 1*3/4 is 0.
        return nOpen.load() >= std::max(1, options.nMaxConnections * 3 / 4);
    }
    void Forget(Connection& connection) override;

    bool SetUpTls(std::string& error);
    bool Trusted(const std::string& address) const {
        return std::find(options.vTrustedProxies.begin(), options.vTrustedProxies.end(), address) !=
               options.vTrustedProxies.end();
    }
    // Counts a new connection in, or refuses it over a limit.
    bool Admit(const std::string& address);
    std::vector<std::shared_ptr<Connection>> Snapshot();
    net::awaitable<void> Accept();
    void BeginStop();
};

bool HttpServer::Impl::SetUpTls(std::string& error) {
    SSL_CTX* ctx = tls.native_handle();
    // Refuses anything older than TLS 1.2; the cipher list below governs TLS 1.2 only.
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_options(
        ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
    // An idle connection keeps no TLS buffers.
    SSL_CTX_set_mode(ctx, SSL_MODE_RELEASE_BUFFERS);
    if (SSL_CTX_set_cipher_list(ctx, kTls12Ciphers) != 1) {
        error = "cannot set the TLS ciphers: " + OpenSslError();
        return false;
    }
    if (SSL_CTX_use_certificate_chain_file(ctx, options.sCertFile.c_str()) != 1) {
        error = "cannot use the certificate file \"" + options.sCertFile + "\": " + OpenSslError();
        return false;
    }
    if (SSL_CTX_use_PrivateKey_file(ctx, options.sKeyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        error = "cannot use the key file \"" + options.sKeyFile + "\": " + OpenSslError();
        return false;
    }
    // Catches a key that does not match the certificate before any client connects.
    if (SSL_CTX_check_private_key(ctx) != 1) {
        error = "the key does not belong to the certificate: " + OpenSslError();
        return false;
    }
    return true;
}

bool HttpServer::Impl::Admit(const std::string& address) {
    const Clock::time_point now = Clock::now();
    std::string refusal;
    bool sweep = false;
    {
        std::lock_guard lock(mutex);
        if (nOpen.load() >= options.nMaxConnections) {
            refusal =
                "the server has " + std::to_string(options.nMaxConnections) + " connections open";
        } else if (!Trusted(address) && perAddress[address] >= options.nConnectionsPerAddress) {
            refusal = address + " has " + std::to_string(options.nConnectionsPerAddress) +
                      " connections open";
        }
        if (refusal.empty()) {
            ++perAddress[address];
            ++nOpen;
            // While crowded, idle connections are swept at most once a second, so a burst of
            // accepts does not rescan the map on each one.
            if (Crowded() && now - lastSweep >= std::chrono::seconds(1)) {
                lastSweep = now;
                sweep = true;
            }
        } else if (now - lastRefusalNote >= std::chrono::seconds(10)) {
            lastRefusalNote = now;
        } else {
            // A refusal within ten seconds of the last logged one is still a refusal but is not
            // written to the log, so the log stays short during a burst.
            refusal = "-";  // refused, already noted lately
        }
    }
    // Snapshot takes mutex itself, and std::mutex is not recursive, so the sweep runs only after
    // the lock above is released.
    if (sweep) {
        for (auto& connection : Snapshot()) connection->CloseIfIdle();
    }
    if (refusal.empty()) return true;
    if (refusal != "-") log.Warning("connection refused: " + refusal);
    return false;
}

// Copies the live connections under the lock so callers can close them without holding it;
// connections already destroyed are skipped.
std::vector<std::shared_ptr<Connection>> HttpServer::Impl::Snapshot() {
    std::vector<std::shared_ptr<Connection>> all;
    std::lock_guard lock(mutex);
    all.reserve(open.size());
    for (auto& [raw, weak] : open) {
        if (auto strong = weak.lock()) all.push_back(std::move(strong));
    }
    return all;
}

void HttpServer::Impl::Forget(Connection& connection) {
    std::lock_guard lock(mutex);
    open.erase(&connection);
    auto it = perAddress.find(connection.Address());
    if (it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
    --nOpen;
    // Posted because the timer lives on io. BeginStop holds mutex while it arms the timer, so a
    // cancel posted after arming runs after the wait has begun.
    if (bStopping && open.empty()) net::post(io, [this] { shutdownTimer.cancel(); });
}

net::awaitable<void> HttpServer::Impl::Accept() {
    net::steady_timer pause(io);
    while (true) {
        beast::error_code ec;
        // Round robin over the contexts: the accepted socket belongs to home, so that connection's
        // handlers run only on home's thread.
        net::io_context& home = *contexts[nextContext++ % contexts.size()];
        tcp::socket socket =
            co_await acceptor.async_accept(home, net::redirect_error(net::use_awaitable, ec));
        if (ec) {
            if (bStopping || !acceptor.is_open()) co_return;
            // Out of descriptors, most likely: wait for some to be freed
            // instead of spinning.
            log.Warning("accepting a connection failed: " + ec.message());
            pause.expires_after(std::chrono::milliseconds(100));
            co_await pause.async_wait(net::redirect_error(net::use_awaitable, ec));
            continue;
        }
        tcp::endpoint peer = socket.remote_endpoint(ec);
        // The peer can already be gone; such a socket is dropped before it is counted.
        if (ec) continue;
        std::string address = AddressText(peer);
        if (!Admit(address)) {
            socket.close(ec);
            continue;
        }
        socket.set_option(tcp::no_delay(true), ec);
        auto connection = std::make_shared<Connection>(*this, std::move(socket), address);
        {
            std::lock_guard lock(mutex);
            open[connection.get()] = connection;
        }
        net::co_spawn(connection->Executor(), Connection::Run(connection), net::detached);
    }
}

void HttpServer::Impl::BeginStop() {
    // exchange makes every Stop after the first a no-op.
    if (bStopping.exchange(true)) return;
    beast::error_code ec;
    acceptor.close(ec);
    // Without the guards, each context's run returns once its last handler finishes, which lets
    // Serve end.
    keepRunning.clear();
    for (auto& connection : Snapshot()) connection->CloseIfIdle();
    std::lock_guard lock(mutex);
    if (open.empty()) return;
    shutdownTimer.expires_after(std::chrono::seconds(options.nShutdownSeconds));
    // An error means Forget cancelled the wait after the last connection closed. Otherwise the
    // deadline has passed, and whatever is still open is closed at once.
    shutdownTimer.async_wait([this](const beast::error_code& error) {
        if (error) return;
        for (auto& connection : Snapshot()) connection->CloseNow();
    });
}

HttpServer::HttpServer(HttpOptions options, Services services, Log& log)
    : m_impl(std::make_unique<Impl>(std::move(options), services, log)) {}

HttpServer::~HttpServer() {
    Impl& m = *m_impl;
    // Joins the request workers before the members they use are destroyed; workers is null when
    // Listen failed before creating it.
    if (m.workers) m.workers->join();
}

Result<int> HttpServer::Listen() {
    Impl& m = *m_impl;
    const HttpOptions& o = m.options;
    std::string tlsError;
    // TLS is set up before binding, so a bad certificate or key makes Listen fail without taking
    // the port.
    if (!m.SetUpTls(tlsError)) return MakeError(ErrorCode::kInvalid, tlsError);
    if (!o.sFaultsFile.empty()) m.faults = std::make_unique<Faults>(o.sFaultsFile);
    AddApiRoutes(m.routes, m.context);
    AddWebPages(m.routes, m.context);
    AddUpdateRoutes(m.routes, m.context);
    m.dispatcher = std::make_unique<Dispatcher>(m.options, m.routes, m.faults.get(), m.log);

    const std::string where = o.sHost + ":" + std::to_string(o.nPort);
    const std::string refused =
        "cannot listen on " + where + " (in use, or not an address of this machine)";
    beast::error_code ec;
    tcp::resolver resolver(m.io);
    // passive asks for an address to bind to, and numeric_service skips any service-name lookup
    // for the port.
    auto found = resolver.resolve(o.sHost, std::to_string(o.nPort),
                                  tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec || found.empty()) return MakeError(ErrorCode::kInvalid, refused);
    const tcp::endpoint endpoint = *found.begin();
    // SO_REUSEADDR only: a restarted server binds at once, and a second
    // server on a port in use fails instead of sharing it.
    m.acceptor.open(endpoint.protocol(), ec);
    if (!ec) m.acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) m.acceptor.bind(endpoint, ec);
    if (!ec) m.acceptor.listen(1024, ec);
    // Whichever step failed, the acceptor is closed, so the server stays unbound.
    if (ec) {
        beast::error_code ignored;
        m.acceptor.close(ignored);
        return MakeError(ErrorCode::kInvalid, refused);
    }
    m.workers =
        std::make_unique<net::thread_pool>(static_cast<std::size_t>(std::max(2, o.nWorkers)));
    m.bListening = true;
    return static_cast<int>(m.acceptor.local_endpoint().port());
}

void HttpServer::Serve() {
    Impl& m = *m_impl;
    if (!m.bListening) return;
    // Guards are taken before any run call, so no context returns early for lack of work.
    for (auto& context : m.contexts) m.keepRunning.push_back(net::make_work_guard(*context));
    net::co_spawn(m.io, m.Accept(), net::detached);
    // Threads that move bytes and run TLS; requests themselves run on the
    // workers.
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < m.contexts.size(); ++i)
        threads.emplace_back([context = m.contexts[i].get()] { context->run(); });
    // The calling thread runs the first context, the accepting one; Serve returns only after every
    // context has stopped and the workers have finished.
    m.io.run();
    for (auto& t : threads) t.join();
    m.workers->join();
}

void HttpServer::Stop() {
    Impl& m = *m_impl;
    if (!m.bListening) return;
    // Posted to io so that BeginStop uses the acceptor and the timer only on their own thread,
    // whichever thread calls Stop.
    net::post(m.io, [&m] { m.BeginStop(); });
}

}  // namespace wexo::server
