#include "server/http_server.h"

#include <httplib.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <unistd.h>

#include <chrono>
#include <mutex>

#include "faults.h"
#include "pages.h"
#include "routes.h"
#include "server/answers.h"

namespace wexo::server {

namespace {

// Reaches the listening socket, which the library keeps to itself, to give
// it a longer queue of pending connections than the library's 5.
class TlsServer : public httplib::SSLServer {
public:
    using httplib::SSLServer::SSLServer;
    int ListeningSocket() const { return svr_sock_; }
};

struct RequestNote {
    std::chrono::steady_clock::time_point start;
    bool bStarted = false;
    std::string sAccount;
};

thread_local RequestNote t_note;

std::string OpenSslError() {
    unsigned long code = ERR_get_error();
    if (code == 0) return "unknown TLS error";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    return text;
}

}  // namespace

void NoteRequestAccount(const std::string& name) {
    t_note.sAccount = name.size() > 64 ? name.substr(0, 64) + "..." : name;
}

void SendJson(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(body, "application/json");
}

void SendError(httplib::Response& res, int status, std::string_view message) {
    SendJson(res, status, WriteErrorAnswer(message));
}

bool TakesBody(const httplib::Request& req) {
    return req.method == "POST" && (req.path == "/v1/projects" || req.path == "/v1/contexts" ||
                                    req.path == "/v1/tasks" || req.path == "/register");
}

void RefuseLargeBody(httplib::Response& res, bool html) {
    res.set_header("Connection", "close");
    if (html) {
        res.status = 413;
        res.set_content(pages::TooLarge(), "text/html; charset=utf-8");
    } else {
        SendError(res, 413, "the body is larger than this server accepts");
    }
}

struct HttpServer::Impl {
    HttpOptions options;
    Services services;
    Log& log;
    RouteContext context;
    std::unique_ptr<TlsServer> server;
    std::unique_ptr<Faults> faults;

    // A second descriptor of the listening socket, ours to shut down
    // whatever the library does with its own.
    int nStopFd = -1;
    std::mutex mutex;
    bool bStopRequested = false;

    Impl(HttpOptions o, Services s, Log& l)
        : options(std::move(o)),
          services(s),
          log(l),
          context{options, services, log, options.bRegistration} {}

    void Configure();
};

HttpServer::HttpServer(HttpOptions options, Services services, Log& log)
    : m_impl(std::make_unique<Impl>(std::move(options), services, log)) {}

HttpServer::~HttpServer() {
    if (m_impl->nStopFd >= 0) close(m_impl->nStopFd);
}

void HttpServer::Impl::Configure() {
    httplib::Server& s = *server;
    const int workers = options.nWorkers < 2 ? 2 : options.nWorkers;
    s.new_task_queue = [workers] {
        return new httplib::ThreadPool(static_cast<std::size_t>(workers));
    };
    // Without it the library waits ~40 ms for the peer's acknowledgement
    // before each small answer.
    s.set_tcp_nodelay(true);
    // SO_REUSEADDR only: a restarted server binds at once, and a second
    // server on the same port fails instead of silently sharing it (the
    // library's default SO_REUSEPORT).
    s.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    s.set_keep_alive_max_count(static_cast<std::size_t>(options.nKeepAliveRequests));
    s.set_keep_alive_timeout(options.nKeepAliveSeconds);
    s.set_read_timeout(options.nReadTimeoutSeconds, 0);
    s.set_write_timeout(options.nWriteTimeoutSeconds, 0);
    s.set_payload_max_length(options.nMaxBodyBytes);

    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        t_note.start = std::chrono::steady_clock::now();
        t_note.bStarted = true;
        t_note.sAccount.clear();
        // The library reads a body sent in chunks without limit; only the
        // routes that read their own bodies within it take one.
        if (req.has_header("Transfer-Encoding") && !TakesBody(req)) {
            RefuseLargeBody(res, false);
            return httplib::Server::HandlerResponse::Handled;
        }
        if (faults && faults->Apply(req, res)) return httplib::Server::HandlerResponse::Handled;
        return httplib::Server::HandlerResponse::Unhandled;
    });

    s.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request& req, httplib::Response& res) {
            if (!res.body.empty() || res.content_provider_)
                return httplib::Server::HandlerResponse::Unhandled;
            const bool api = req.path.rfind("/v1/", 0) == 0;
            std::string message;
            switch (res.status) {
                case 404:
                    message = "not found";
                    break;
                case 413:
                    message = "the body is larger than this server accepts";
                    break;
                case 400:
                    message = "bad request";
                    break;
                case 405:
                    message = "method not allowed";
                    break;
                default:
                    message = "the request failed";
            }
            if (api || res.status != 404) {
                SendError(res, res.status, message);
            } else {
                res.set_content(pages::NotFound(), "text/html; charset=utf-8");
            }
            return httplib::Server::HandlerResponse::Handled;
        }));

    s.set_exception_handler(
        [this](const httplib::Request& req, httplib::Response& res, std::exception_ptr e) {
            std::string what = "unknown exception";
            try {
                if (e) std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                what = ex.what();
            } catch (...) {
            }
            log.Error("request " + req.method + " " + req.path + " failed: " + what);
            SendError(res, 500, "internal error");
        });

    s.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        std::string line = req.remote_addr + " \"" + req.method + " " + req.path + "\" " +
                           std::to_string(res.status) + " " + std::to_string(res.body.size()) + "B";
        if (t_note.bStarted) {
            auto ms = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - t_note.start)
                          .count() /
                      1000.0;
            char text[32];
            std::snprintf(text, sizeof text, " %.1fms", ms);
            line += text;
        }
        if (!t_note.sAccount.empty()) line += " account=" + t_note.sAccount;
        t_note = RequestNote();
        log.Info(line);
    });

    AddApiRoutes(s, context);
    AddWebPages(s, context);
    AddUpdateRoutes(s, context);
}

Result<int> HttpServer::Listen() {
    Impl& m = *m_impl;
    std::string tlsError;
    const HttpOptions& o = m.options;
    m.server = std::make_unique<TlsServer>([&](SSL_CTX& ctx) {
        SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION);
        SSL_CTX_set_options(&ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION |
                                      SSL_OP_CIPHER_SERVER_PREFERENCE);
        if (SSL_CTX_use_certificate_chain_file(&ctx, o.sCertFile.c_str()) != 1) {
            tlsError = "cannot use the certificate file \"" + o.sCertFile + "\": " + OpenSslError();
            return false;
        }
        if (SSL_CTX_use_PrivateKey_file(&ctx, o.sKeyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
            tlsError = "cannot use the key file \"" + o.sKeyFile + "\": " + OpenSslError();
            return false;
        }
        if (SSL_CTX_check_private_key(&ctx) != 1) {
            tlsError = "the key does not belong to the certificate: " + OpenSslError();
            return false;
        }
        return true;
    });
    if (!m.server->is_valid()) {
        return MakeError(ErrorCode::kInvalid,
                         tlsError.empty() ? "TLS could not be set up" : tlsError);
    }
    if (!o.sFaultsFile.empty()) m.faults = std::make_unique<Faults>(o.sFaultsFile);
    m.Configure();

    bool bound = o.nPort == 0 ? m.server->bind_to_any_port(o.sHost) > 0
                              : m.server->bind_to_port(o.sHost, o.nPort);
    if (!bound) {
        return MakeError(ErrorCode::kInvalid, "cannot listen on " + o.sHost + ":" +
                                                  std::to_string(o.nPort) +
                                                  " (in use, or not an address of this machine)");
    }
    int sock = m.server->ListeningSocket();
    ::listen(sock, 1024);
    m.nStopFd = dup(sock);
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

void HttpServer::Serve() {
    Impl& m = *m_impl;
    if (!m.server || m.nStopFd < 0) return;
    // Ends when Stop() shuts the listening socket down: accepting fails, the
    // library stops accepting and waits for its workers, which finish every
    // connection already accepted (a request half read included) and close
    // each once it idles. The library's own stop() is not used: it makes
    // workers drop connections they accepted but did not start reading.
    m.server->listen_after_bind();
}

void HttpServer::Stop() {
    Impl& m = *m_impl;
    std::lock_guard lock(m.mutex);
    if (m.bStopRequested || m.nStopFd < 0) return;
    m.bStopRequested = true;
    ::shutdown(m.nStopFd, SHUT_RDWR);
}

}  // namespace wexo::server
