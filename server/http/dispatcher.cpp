/*
 * Runs routing, guards and handlers for one request on the worker threads, and turns handler
 * exceptions into a logged 500. Begin handles everything up to the body: it either leaves a full
 * answer in res, or hands back the route so the connection reads the body and calls Finish. Finish
 * undoes the body's Content-Encoding before the handler sees it. Both paths gzip the finished
 * answer through Compress when it qualifies.
 */
#include "dispatcher.h"

#include <exception>

#include "content_coding.h"

namespace wexo::server {

namespace {

// Smaller answers gain too little from compression to pay for it.
constexpr std::size_t kCompressFrom = 1024;

// Prefix match, so types with parameters, such as "text/html; charset=utf-8", still count.
bool Compressible(const std::string& contentType) {
    return contentType.rfind("application/json", 0) == 0 || contentType.rfind("text/", 0) == 0;
}

// A non-std exception, or a null pointer, reads "unknown exception".
std::string Failure(std::exception_ptr e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
    }
    return "unknown exception";
}

}  // namespace

// The handler's partial response is dropped on an exception, so the client gets only the 500.
void Dispatcher::Run(const Handler& handle, HttpRequest& req, HttpResponse& res) {
    try {
        handle(req, res);
    } catch (...) {
        m_log.Error("request " + req.sMethod + " " + req.sPath +
                    " failed: " + Failure(std::current_exception()));
        res = HttpResponse();
        SendError(res, 500, "internal error");
    }
}

bool Dispatcher::RunGuard(const Guard& guard, HttpRequest& req, HttpResponse& res) {
    try {
        return guard(req, res);
    } catch (...) {
        m_log.Error("request " + req.sMethod + " " + req.sPath +
                    " failed: " + Failure(std::current_exception()));
        res = HttpResponse();
        SendError(res, 500, "internal error");
        return false;
    }
}

bool Dispatcher::Begin(HttpRequest& req, bool bodyFollows, HttpResponse& res, const Route** route) {
    *route = nullptr;
    // Injected faults come before routing. A fault that only delays returns false, and routing
    // then goes on.
    if (m_faults && m_faults->Apply(req, res)) return true;
    const Route* found = m_routes.Find(req.sMethod, req.sPath, &req.sPathTail);
    if (!found) {
        SendErrorFor(req, false, res, 404, "not found");
        return true;
    }
    // A body sent to a route that takes none is refused with 413 before it is read.
    if (bodyFollows && !found->bTakesBody) {
        SendErrorFor(req, found->bHtml, res, 413, "this request takes no body");
        return true;
    }
    // A refusing guard leaves its own answer in res, and an exception in the guard becomes a 500.
    if (found->before && !RunGuard(found->before, req, res)) {
        Compress(req, res);
        return true;
    }
    // Only here is the body still unread; a body-taking route with no body runs its handler at
    // once.
    if (found->bTakesBody && bodyFollows) {
        *route = found;
        return false;
    }
    Run(found->handle, req, res);
    Compress(req, res);
    return true;
}

void Dispatcher::Finish(HttpRequest& req, const Route& route, HttpResponse& res) {
    std::string decoded;
    // The decoded body is bounded by the server's nMaxBodyBytes, not by the route's own limit.
    switch (DecodeContent(req.Header("Content-Encoding"), req.sBody, m_options.nMaxBodyBytes,
                          &decoded)) {
        case Decoded::kOk:
            req.sBody = std::move(decoded);
            break;
        case Decoded::kUnknownCoding:
            SendErrorFor(req, route.bHtml, res, 415,
                         "the body's Content-Encoding is not gzip, deflate or br");
            return;
        case Decoded::kBad:
            SendErrorFor(req, route.bHtml, res, 400,
                         "the body is not valid for its Content-Encoding");
            return;
        case Decoded::kTooLarge:
            SendErrorFor(req, route.bHtml, res, 413, "the body is larger than this server accepts");
            return;
    }
    Run(route.handle, req, res);
    Compress(req, res);
}

void Dispatcher::Compress(const HttpRequest& req, HttpResponse& res) {
    // Skips cut answers, files, bodies under kCompressFrom bytes, types other than JSON or text,
    // and clients that refuse gzip. A failed Gzip leaves the body as it is.
    if (res.bCut || !res.sFile.empty() || res.sBody.size() < kCompressFrom ||
        !Compressible(res.sContentType) || !AcceptsGzip(req.Header("Accept-Encoding")))
        return;
    std::string packed = Gzip(res.sBody);
    if (packed.empty()) return;
    res.sBody = std::move(packed);
    res.SetHeader("Content-Encoding", "gzip");
    res.SetHeader("Vary", "Accept-Encoding");
}

}  // namespace wexo::server
