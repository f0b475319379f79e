#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "http_message.h"
#include "server/http_server.h"
#include "server/result.h"

namespace wexo::server {

struct BasicCredentials {
    std::string sLogin;
    std::string sPassword;
};

// "Authorization: Basic base64(login:password)"; nullopt when absent or
// malformed. The password may hold ":"; the login may not.
std::optional<BasicCredentials> ParseBasicAuth(const HttpRequest& req);

// The client's address: the peer's, or the last one a trusted proxy added
// to X-Forwarded-For.
std::string ClientAddress(const HttpRequest& req, const HttpOptions& options);

// An application/x-www-form-urlencoded body as name -> value (last wins).
std::map<std::string, std::string> ParseForm(std::string_view body);

// A cookie's value from the Cookie header, or "".
std::string CookieValue(const HttpRequest& req, std::string_view name);

// The HTTP status for a service error.
int StatusFor(ErrorCode code);

// The configured public address without a trailing "/", or "" when none is
// set. Never taken from the request: its Host header is the client's to
// choose.
std::string PublicOrigin(const HttpOptions& options);

// Compares without an early exit, so timing does not tell how much matched.
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace wexo::server
