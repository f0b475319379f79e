#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "http_message.h"
#include "server/http_server.h"
#include "server/log.h"

namespace wexo::server {

struct RouteContext {
    const HttpOptions& options;
    Services services;
    Log& log;
    bool bRegistration = true;
};

using Handler = std::function<void(HttpRequest&, HttpResponse&)>;
// Runs before the body is read; false when it answered the request itself.
using Guard = std::function<bool(HttpRequest&, HttpResponse&)>;

struct Route {
    std::string sMethod;  // "GET" (which answers HEAD too) or "POST"
    std::string sPath;    // the whole path, or its prefix when bPrefix
    bool bPrefix = false;
    bool bTakesBody = false;
    // Errors of this route are pages for a browser, not JSON.
    bool bHtml = false;
    // The largest body it takes; 0: the server's max_body_bytes.
    std::size_t nMaxBodyBytes = 0;
    Guard before;
    Handler handle;
};

class Routes {
public:
    void Get(std::string path, Handler handle);
    void GetUnder(std::string prefix, Handler handle);
    void Post(std::string path, Guard before, Handler handle, bool html = false,
              std::size_t maxBodyBytes = 0);

    // The route for the method and path; *tail gets what a prefix route
    // left of the path. Null when none.
    const Route* Find(std::string_view method, std::string_view path, std::string* tail) const;

private:
    std::vector<Route> m_routes;
};

void AddApiRoutes(Routes& routes, RouteContext& context);
void AddWebPages(Routes& routes, RouteContext& context);
void AddUpdateRoutes(Routes& routes, RouteContext& context);

void SendJson(HttpResponse& res, int status, const std::string& body);
void SendError(HttpResponse& res, int status, std::string_view message);
// An error in the form the request's client reads: a page for the web
// site's paths, JSON for the API.
void SendErrorFor(const HttpRequest& req, bool html, HttpResponse& res, int status,
                  std::string_view message);

}  // namespace wexo::server
