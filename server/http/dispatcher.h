#pragma once

#include "faults.h"
#include "http_message.h"
#include "routes.h"
#include "server/http_server.h"
#include "server/log.h"

namespace wexo::server {

// What happens to a request between its head and its answer; runs on the
// worker threads, never on the threads that move bytes.
class Dispatcher {
public:
    Dispatcher(const HttpOptions& options, const Routes& routes, Faults* faults, Log& log)
        : m_options(options), m_routes(routes), m_faults(faults), m_log(log) {}

    // Once the head is read. True when `res` is the answer: an injected
    // fault, an unknown path, a body where none is taken, a refused guard,
    // or the whole request when it has no body. False when the body is to
    // be read first and then handed to Finish with *route.
    bool Begin(HttpRequest& req, bool bodyFollows, HttpResponse& res, const Route** route);

    // With the body read: decodes it and runs the route.
    void Finish(HttpRequest& req, const Route& route, HttpResponse& res);

private:
    void Run(const Handler& handle, HttpRequest& req, HttpResponse& res);
    bool RunGuard(const Guard& guard, HttpRequest& req, HttpResponse& res);
    void Compress(const HttpRequest& req, HttpResponse& res);

    const HttpOptions& m_options;
    const Routes& m_routes;
    Faults* m_faults;
    Log& m_log;
};

}  // namespace wexo::server
