/*
 * Serves one TLS client connection as a coroutine: Run drives Serve, which does the handshake and
 * then calls ServeOne once per request until it returns false or m_closed is set. Each request
 * lives in an Exchange. Its head is parsed on the connection's strand, while routing and handlers
 * run on the worker pool through OnWorkers. The body is read only when Dispatcher::Begin asks for
 * it, and Write sends the answer and logs it. Every read and write first sets a deadline on the
 * underlying tcp_stream, derived from the options. An answer that does not keep the connection
 * alive ends it through LingeringClose, or closes it at once after a failed or cut write.
 */
#include "connection.h"

#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http.hpp>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "routes.h"

namespace wexo::server {

namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

// A head larger than this makes the parser fail with header_limit, and the client gets 431.
constexpr std::size_t kHeaderLimit = 16 * 1024;
// Size of the single read that waits, while idle, for the first bytes of the next request.
constexpr std::size_t kReadChunk = 4096;
// What is still read, and thrown away, after an answer that ends the
// connection: the rest of a body the client is sending, so that closing
// does not reset the connection before the client has read the answer.
constexpr std::size_t kLingerBytes = 1 << 20;
// Upper bound on the whole lingering wait, however little has been drained.
constexpr auto kLingerTime = std::chrono::seconds(1);
// Idle wait used instead of nKeepAliveSeconds while the server reports Crowded.
constexpr auto kCrowdedIdle = std::chrono::seconds(1);

// Stores errors in ec instead of throwing, so each step can pick its own status or log line for a
// failure.
auto Redirect(beast::error_code& ec) {
    return net::redirect_error(net::use_awaitable, ec);
}

// Runs f on the worker threads and resumes the calling coroutine on its own
// executor afterwards. f must not throw.
template <class F>
net::awaitable<void> OnWorkers(net::thread_pool& pool, F f) {
    auto executor = co_await net::this_coro::executor;
    co_await net::async_initiate<const net::use_awaitable_t<>&, void()>(
        [&pool, &f, executor](auto handler) {
            // Tracking outstanding work keeps the connection's io context from running out of work
            // while f runs on the pool.
            auto tracked = net::prefer(executor, net::execution::outstanding_work.tracked);
            net::post(pool, [&f, tracked, handler = std::move(handler)]() mutable {
                f();
                net::post(tracked, std::move(handler));
            });
        },
        net::use_awaitable);
}

// A path for the log: quotes and backslashes escaped, control bytes as \xNN,
// so a line cannot be forged or misread.
std::string LogText(std::string_view text) {
    std::string out;
    // Only the first 512 bytes are kept, and longer text ends in "..."; a newline, for example,
    // becomes \x0a.
    for (char c : text.substr(0, 512)) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        } else {
            out += c;
        }
    }
    if (text.size() > 512) out += "...";
    return out;
}

// Errors that mean the client stopped sending partway through, including a TLS peer that closed
// without close_notify; these get a log line and no answer.
bool IsEndOfInput(const beast::error_code& ec) {
    return ec == http::error::end_of_stream || ec == http::error::partial_message ||
           ec == net::error::eof || ec == net::ssl::error::stream_truncated;
}

}  // namespace

// State of one request and its answer. start sets the head's deadline and the logged duration.
// nSent counts body bytes handed to the write, so it stays 0 for HEAD and for exchanges that end
// before writing.
struct Connection::Exchange {
    Clock::time_point start = Clock::now();
    http::request_parser<http::string_body> parser;
    bool bHead = false;  // the request's head was read
    bool bHtml = false;  // its errors are pages for a browser
    HttpRequest req;
    HttpResponse res;
    std::size_t nSent = 0;
};

Connection::Connection(ServerCore& core, tcp::socket socket, std::string address)
    : m_core(core), m_stream(std::move(socket), core.Tls()), m_address(std::move(address)) {}

// Deadline budget for moving `bytes`: nHeaderSeconds plus the time those bytes take at
// nMinBytesPerSecond. For example, 10 s and 1000 B/s give 50000 bytes 10 s + 50 s = 60 s. A rate
// of zero or less counts as 1 B/s.
Connection::Clock::duration Connection::Allowance(std::size_t bytes) const {
    const HttpOptions& o = m_core.Options();
    const long long rate = o.nMinBytesPerSecond > 0 ? o.nMinBytesPerSecond : 1;
    return std::chrono::seconds(o.nHeaderSeconds) +
           std::chrono::milliseconds(static_cast<long long>(bytes) * 1000 / rate);
}

// However Serve ends, even by exception, the socket is closed and the core forgets the connection;
// self keeps the object alive until then.
net::awaitable<void> Connection::Run(std::shared_ptr<Connection> self) {
    try {
        co_await self->Serve();
    } catch (const std::exception& e) {
        self->m_core.Logger().Error("connection from " + self->m_address + " failed: " + e.what());
    }
    beast::error_code ignored;
    beast::get_lowest_layer(self->m_stream).socket().close(ignored);
    self->m_core.Forget(*self);
}

// Posted so that the check and the close run on the connection's own executor. m_idle is true only
// while ServeOne waits for a request's first bytes, so a request in progress is left alone.
void Connection::CloseIfIdle() {
    net::post(m_stream.get_executor(), [self = shared_from_this()] {
        if (self->m_idle) beast::get_lowest_layer(self->m_stream).close();
    });
}

void Connection::CloseNow() {
    net::post(m_stream.get_executor(),
              [self = shared_from_this()] { beast::get_lowest_layer(self->m_stream).close(); });
}

net::awaitable<void> Connection::Serve() {
    auto& tcpStream = beast::get_lowest_layer(m_stream);
    beast::error_code ec;
    // A failed handshake is logged only at debug level, because no HTTP exchange has begun.
    tcpStream.expires_after(std::chrono::seconds(m_core.Options().nHandshakeSeconds));
    co_await m_stream.async_handshake(net::ssl::stream_base::server, Redirect(ec));
    if (ec) {
        m_core.Logger().Write(Log::Level::kDebug,
                              "TLS handshake with " + m_address + " failed: " + ec.message());
        co_return;
    }
    // served counts the requests already answered on this connection, for the nKeepAliveRequests
    // cap.
    for (int served = 0; !m_closed; ++served) {
        if (!co_await ServeOne(served)) break;
    }
}

// Reads, dispatches and answers one request, and returns true only when the connection may carry
// another.
net::awaitable<bool> Connection::ServeOne(int served) {
    const HttpOptions& o = m_core.Options();
    auto& tcpStream = beast::get_lowest_layer(m_stream);
    beast::error_code ec;

    // Waiting for a request holds nothing but the socket; when connections
    // are many, idle ones make room sooner.
    if (m_buffer.size() == 0) {
        // A stopping server waits for no new request, but bytes already buffered are still served.
        if (m_core.Stopping()) co_return false;
        m_idle = true;
        tcpStream.expires_after(m_core.Crowded() ? kCrowdedIdle
                                                 : std::chrono::seconds(o.nKeepAliveSeconds));
        std::size_t n =
            co_await m_stream.async_read_some(m_buffer.prepare(kReadChunk), Redirect(ec));
        m_idle = false;
        if (ec) co_return false;
        m_buffer.commit(n);
    }

    Exchange x;
    x.parser.header_limit(kHeaderLimit);
    x.parser.body_limit(o.nMaxBodyBytes);
    // The whole head must arrive within nHeaderSeconds of the exchange's start, however many reads
    // it takes.
    tcpStream.expires_at(x.start + std::chrono::seconds(o.nHeaderSeconds));
    co_await http::async_read_header(m_stream, m_buffer, x.parser, Redirect(ec));
    if (ec) {
        // A timeout or a client that stops sending gets only a log line with "-" for the request.
        // A 408 also sets m_closed.
        if (ec == beast::error::timeout) {
            x.res.nStatus = 408;
            LogLine(x);
            m_closed = true;
        } else if (IsEndOfInput(ec)) {
            x.res.nStatus = 400;
            LogLine(x);
        } else if (ec == http::error::header_limit) {
            co_await Answer(x, 431, "the request's head is too large");
        } else if (ec == http::error::body_limit) {
            co_await Answer(x, 413, "the body is larger than this server accepts");
        } else {
            co_await Answer(x, 400, "bad request");
        }
        co_return false;
    }
    x.bHead = true;

    const auto& head = x.parser.get();
    HttpRequest& req = x.req;
    req.sMethod = std::string(head.method_string());
    // HEAD is routed as GET; req.bHead later makes Write send only the headers.
    if (req.sMethod == "HEAD") {
        req.sMethod = "GET";
        req.bHead = true;
    }
    req.sTarget = std::string(head.target());
    // The target splits at its first '?': the part before it becomes sPath, and the rest becomes
    // the query.
    std::size_t question = req.sTarget.find('?');
    req.sPath = PercentDecode(std::string_view(req.sTarget).substr(0, question), false);
    if (question != std::string::npos)
        req.query = ParseQuery(std::string_view(req.sTarget).substr(question + 1));
    for (const auto& field : head)
        req.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    req.sPeerAddress = m_address;

    // Targets in absolute or authority form, and '*', are refused here.
    if (req.sTarget.empty() || req.sTarget[0] != '/') {
        co_await Answer(x, 400, "the request's target must be a path");
        co_return false;
    }
    // A coding other than chunked gives the body no length this server can
    // trust: what follows could be read as another request.
    if (head.count(http::field::transfer_encoding) != 0 && !x.parser.chunked()) {
        co_await Answer(x, 400, "a body may only be sent with a length or in chunks");
        co_return false;
    }

    // Taken before dispatch: true while the parser still expects body bytes, as with a positive
    // Content-Length or chunked coding.
    const bool bodyFollows = !x.parser.is_done();
    const Route* route = nullptr;
    bool answered = true;
    // Begin runs on the worker pool; route is set only when Begin returns false, which means the
    // body must be read first.
    co_await OnWorkers(m_core.Workers(), [&] {
        answered = m_core.Dispatch().Begin(req, bodyFollows, x.res, &route);
    });
    if (!answered) {
        x.bHtml = route->bHtml;
        // A route's nonzero nMaxBodyBytes overrides the server's limit. A declared length above it
        // is refused before any byte of the body is read.
        const std::size_t limit = route->nMaxBodyBytes ? route->nMaxBodyBytes : o.nMaxBodyBytes;
        if (head.has_content_length() && x.parser.content_length().value_or(0) > limit) {
            co_await Answer(x, 413, "the body is larger than this request takes");
            co_return false;
        }
        // Chunked bodies are held to the same limit while they are read.
        x.parser.body_limit(limit);
        if (!co_await ReadBody(x)) co_return false;
        co_await OnWorkers(m_core.Workers(), [&] { m_core.Dispatch().Finish(req, *route, x.res); });
    }

    // A body left unread (an early answer) must never be read as the next
    // request: the connection ends with this answer.
    const bool keepAlive = x.parser.is_done() && head.keep_alive() && !x.res.bClose &&
                           !x.res.bCut && !m_core.Stopping() && o.nKeepAliveSeconds > 0 &&
                           served + 1 < o.nKeepAliveRequests;
    // served + 1 counts this request, so with nKeepAliveRequests 100 the 100th answer closes the
    // connection, as on served 99, 100 < 100 is false.
    co_await Write(x, keepAlive);
    // Write may have set m_closed after a failed or cut write, even when keepAlive was chosen.
    co_return keepAlive && !m_closed;
}

// Reads the rest of the body into x.req.sBody, first sending 100 Continue when the client asked
// for it. On failure it has already answered or closed by the time it returns false.
net::awaitable<bool> Connection::ReadBody(Exchange& x) {
    auto& tcpStream = beast::get_lowest_layer(m_stream);
    beast::error_code ec;
    if (SameName(x.req.Header("Expect"), "100-continue")) {
        static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
        tcpStream.expires_after(Allowance(sizeof kContinue));
        // sizeof counts the terminating NUL, so one byte less is written.
        co_await net::async_write(m_stream, net::buffer(kContinue, sizeof kContinue - 1),
                                  Redirect(ec));
        if (ec) {
            m_closed = true;
            co_return false;
        }
    }
    const auto bodyStart = Clock::now();
    while (!x.parser.is_done()) {
        // The deadline grows with the body read so far. With 10 s and 1000 B/s, for example, reads
        // must reach 20000 bytes within 30 s of bodyStart.
        const auto deadline = bodyStart + Allowance(x.parser.get().body().size());
        // A deadline already past ends the body without another read.
        if (deadline <= Clock::now()) {
            ec = beast::error::timeout;
            break;
        }
        tcpStream.expires_at(deadline);
        co_await http::async_read_some(m_stream, m_buffer, x.parser, Redirect(ec));
        if (ec) break;
    }
    if (!ec) {
        x.req.sBody = std::move(x.parser.get().body());
        co_return true;
    }
    if (ec == http::error::body_limit) {
        co_await Answer(x, 413, "the body is larger than this server accepts");
    } else if (ec == beast::error::timeout || IsEndOfInput(ec)) {
        x.res.nStatus = ec == beast::error::timeout ? 408 : 400;
        LogLine(x);
        tcpStream.close();
        m_closed = true;
    } else {
        co_await Answer(x, 400, "the body could not be read");
    }
    co_return false;
}

// Drops any partial response and writes the error that SendErrorFor builds, in page form when
// x.bHtml is set; keepAlive false ends the connection afterwards.
net::awaitable<void> Connection::Answer(Exchange& x, int status, std::string_view message) {
    x.res = HttpResponse();
    SendErrorFor(x.req, x.bHtml, x.res, status, message);
    co_await Write(x, false);
}

// Sends x.res in one of three forms: headers only for HEAD, a file body when sFile can be sized,
// or else the string body.
net::awaitable<void> Connection::Write(Exchange& x, bool keepAlive) {
    auto& tcpStream = beast::get_lowest_layer(m_stream);
    HttpResponse& r = x.res;
    // Before the head is parsed there is no request version, so early errors answer as HTTP/1.1.
    const unsigned version = x.bHead ? x.parser.get().version() : 11;
    beast::error_code ec;

    std::optional<std::uintmax_t> fileSize;
    if (!r.sFile.empty()) {
        std::error_code fsError;
        fileSize = std::filesystem::file_size(r.sFile, fsError);
        // A file that cannot be sized turns the whole answer into a 404.
        if (fsError) {
            r = HttpResponse();
            SendError(r, 404, "no such release");
            fileSize.reset();
        }
    }
    auto fill = [&](auto& msg) {
        msg.version(version);
        msg.result(static_cast<unsigned>(r.nStatus));
        for (const auto& [name, value] : r.headers) msg.set(name, value);
        if (!r.sContentType.empty()) msg.set(http::field::content_type, r.sContentType);
        msg.keep_alive(keepAlive);
    };

    if (x.req.bHead) {
        http::response<http::empty_body> msg;
        fill(msg);
        // HEAD advertises the length that the GET would have sent.
        msg.content_length(fileSize ? *fileSize : r.sBody.size());
        tcpStream.expires_after(Allowance(0));
        co_await http::async_write(m_stream, msg, Redirect(ec));
    } else if (fileSize) {
        http::response<http::file_body> msg;
        fill(msg);
        msg.body().open(r.sFile.c_str(), beast::file_mode::scan, ec);
        // When the file cannot be opened nothing is sent, and ec then closes the connection below.
        if (!ec) {
            msg.prepare_payload();
            x.nSent = *fileSize;
            tcpStream.expires_after(Allowance(x.nSent));
            co_await http::async_write(m_stream, msg, Redirect(ec));
        }
    } else {
        http::response<http::string_body> msg;
        fill(msg);
        x.nSent = r.sBody.size();
        msg.body() = std::move(r.sBody);
        msg.prepare_payload();
        // An injected fault: the client is promised more than it gets.
        if (r.bCut) msg.content_length(x.nSent + 4096);
        tcpStream.expires_after(Allowance(x.nSent));
        co_await http::async_write(m_stream, msg, Redirect(ec));
    }
    LogLine(x);
    // After a failed or cut write the socket closes at once; a completed answer that ends the
    // connection lingers instead.
    if (ec || r.bCut) {
        tcpStream.close();
        m_closed = true;
    } else if (!keepAlive) {
        co_await LingeringClose();
    }
}

net::awaitable<void> Connection::LingeringClose() {
    auto& tcpStream = beast::get_lowest_layer(m_stream);
    beast::error_code ec;
    // Half-closing the sending side lets the client see the end of the answer while its own bytes
    // are still read.
    tcpStream.socket().shutdown(tcp::socket::shutdown_send, ec);
    tcpStream.expires_after(kLingerTime);
    std::vector<char> scratch(16384);
    std::size_t drained = 0;
    // Ends on the deadline, the client's close or any error, or once at least kLingerBytes are
    // drained; the last read can overshoot by up to the scratch size.
    while (!ec && drained < kLingerBytes) {
        drained += co_await tcpStream.async_read_some(net::buffer(scratch), Redirect(ec));
    }
    tcpStream.close();
    m_closed = true;
}

// Writes the address, the quoted method and path (or "-" when no head was read), status, body
// bytes sent, elapsed time since start, and the account when sLogAccount is set.
void Connection::LogLine(const Exchange& x) const {
    const HttpRequest& req = x.req;
    std::string line = m_address + " \"";
    if (x.bHead)
        line += (req.bHead ? std::string("HEAD") : LogText(req.sMethod)) + " " + LogText(req.sPath);
    else
        line += "-";
    line += "\" " + std::to_string(x.res.nStatus) + " " + std::to_string(x.nSent) + "B";
    char ms[32];
    std::snprintf(ms, sizeof ms, " %.1fms",
                  std::chrono::duration<double, std::milli>(Clock::now() - x.start).count());
    line += ms;
    if (!req.sLogAccount.empty()) line += " account=" + req.sLogAccount;
    m_core.Logger().Info(line);
}

}  // namespace wexo::server
