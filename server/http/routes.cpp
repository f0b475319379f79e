/*
 * Keeps routes in the order they were registered and finds the first one that matches a method and
 * path. Also writes JSON answers and errors, either as JSON or as an HTML page depending on the
 * path and route.
 */
#include "routes.h"

#include "pages.h"
#include "server/answers.h"

namespace wexo::server {

// Positional fields: method, path, prefix, takes body, html, body limit, guard, handler.
void Routes::Get(std::string path, Handler handle) {
    m_routes.push_back(
        Route{"GET", std::move(path), false, false, false, 0, nullptr, std::move(handle)});
}

void Routes::GetUnder(std::string prefix, Handler handle) {
    m_routes.push_back(
        Route{"GET", std::move(prefix), true, false, false, 0, nullptr, std::move(handle)});
}

void Routes::Post(std::string path, Guard before, Handler handle, bool html,
                  std::size_t maxBodyBytes) {
    m_routes.push_back(Route{"POST", std::move(path), false, true, html, maxBodyBytes,
                             std::move(before), std::move(handle)});
}

// The first route in registration order wins. tail is written only when a prefix route matches.
const Route* Routes::Find(std::string_view method, std::string_view path, std::string* tail) const {
    for (const Route& route : m_routes) {
        if (route.sMethod != method) continue;
        if (!route.bPrefix) {
            if (route.sPath == path) return &route;
            continue;
        }
        // A prefix route needs at least one byte after the prefix and no further '/'.
        // "/releases/a.zip" matches with tail "a.zip", while "/releases/" and "/releases/x/y" do
        // not.
        if (path.size() > route.sPath.size() && path.substr(0, route.sPath.size()) == route.sPath) {
            std::string_view rest = path.substr(route.sPath.size());
            if (rest.find('/') != std::string_view::npos) continue;
            *tail = std::string(rest);
            return &route;
        }
    }
    return nullptr;
}

void SendJson(HttpResponse& res, int status, const std::string& body) {
    res.nStatus = status;
    res.SetHeader("Cache-Control", "no-store");
    res.SetContent(body, "application/json");
}

void SendError(HttpResponse& res, int status, std::string_view message) {
    SendJson(res, status, WriteErrorAnswer(message));
}

void SendErrorFor(const HttpRequest& req, bool html, HttpResponse& res, int status,
                  std::string_view message) {
    // Paths starting with "/v1/" are the API, which always gets JSON. Other paths get the HTML 404
    // page, and HTML routes get the HTML 413 page.
    const bool api = req.sPath.rfind("/v1/", 0) == 0;
    res.nStatus = status;
    if (!api && status == 404) {
        res.SetContent(pages::NotFound(), "text/html; charset=utf-8");
    } else if (html && status == 413) {
        res.SetContent(pages::TooLarge(), "text/html; charset=utf-8");
    } else {
        SendError(res, status, message);
    }
}

}  // namespace wexo::server
