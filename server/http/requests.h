#pragma once

#include <httplib.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "server/http_server.h"
#include "server/result.h"

namespace wexo::server {

struct BasicCredentials {
    std::string sLogin;
    std::string sPassword;
};

// "Authorization: Basic base64(login:password)"; nullopt when absent or
// malformed. The password may hold ":"; the login may not.
std::optional<BasicCredentials> ParseBasicAuth(const httplib::Request& req);

// The client's address: the peer's, or the last one a trusted proxy added
// to X-Forwarded-For.
std::string ClientAddress(const httplib::Request& req, const HttpOptions& options);

// An application/x-www-form-urlencoded body as name -> value (last wins).
std::map<std::string, std::string> ParseForm(std::string_view body);

// A cookie's value from the Cookie header, or "".
std::string CookieValue(const httplib::Request& req, std::string_view name);

// The HTTP status for a service error.
int StatusFor(ErrorCode code);

// "https://host[:port]": the public address, or the one the request named.
std::string SiteOrigin(const httplib::Request& req, const HttpOptions& options);

// Reads a request's body, up to `limit` bytes. False when it is longer (or
// could not be read); the rest is then left unread, so the connection must
// close after the answer.
bool ReadBody(const httplib::ContentReader& reader, std::size_t limit, std::string& body);

// Answers 413 and closes the connection.
void RefuseLargeBody(httplib::Response& res, bool html);

// Compares without an early exit, so timing does not tell how much matched.
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace wexo::server
