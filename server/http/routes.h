#pragma once

#include <httplib.h>

#include "server/http_server.h"
#include "server/log.h"

namespace wexo::server {

struct RouteContext {
    const HttpOptions& options;
    Services services;
    Log& log;
    bool bRegistration = true;
};

// The account a request was made for, once its password is checked, for
// the access log.
void NoteRequestAccount(const std::string& name);

void AddApiRoutes(httplib::Server& server, RouteContext& context);
void AddWebPages(httplib::Server& server, RouteContext& context);
void AddUpdateRoutes(httplib::Server& server, RouteContext& context);

void SendJson(httplib::Response& res, int status, const std::string& body);
void SendError(httplib::Response& res, int status, std::string_view message);

// The POST routes, whose bodies are read within the size limit; a body
// sent in chunks to any other route is refused before it is read.
bool TakesBody(const httplib::Request& req);

}  // namespace wexo::server
