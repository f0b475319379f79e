#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/storage.h"

namespace wexo::server {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One request as the routes see it: head, query and (once read) body.
struct HttpRequest {
    std::string sMethod;  // HEAD arrives here as GET; bHead tells them apart
    bool bHead = false;
    std::string sTarget;  // as sent
    std::string sPath;    // without the query, percent-escapes decoded
    std::multimap<std::string, std::string> query;
    HeaderList headers;
    std::string sBody;
    std::string sPeerAddress;

    // Set by the routes: the account the request was made for, once its
    // password is checked, and its name for the access log.
    std::optional<Account> account;
    std::string sLogAccount;
    // What a route matched after its prefix ("/releases/" + this).
    std::string sPathTail;

    bool HasHeader(std::string_view name) const;
    // The first such header's value, or "".
    std::string Header(std::string_view name) const;
    bool HasParam(std::string_view name) const;
    std::string Param(std::string_view name) const;
};

struct HttpResponse {
    int nStatus = 200;
    HeaderList headers;
    std::string sBody;
    std::string sContentType;
    // When set, the body is this file's content instead of sBody.
    std::string sFile;
    // Close the connection after this answer.
    bool bClose = false;
    // Announce a longer body than is sent, then close (injected faults only).
    bool bCut = false;

    void SetHeader(std::string name, std::string value);
    void SetContent(std::string body, std::string contentType);
    std::string Header(std::string_view name) const;
};

// ASCII case-insensitive equality, as header names compare.
bool SameName(std::string_view a, std::string_view b);

// "%41b+c" -> "Ab c" when plusIsSpace, else "Ab+c". Bad escapes stay as
// they are.
std::string PercentDecode(std::string_view text, bool plusIsSpace);

// "a=1&b=x%20y" -> {a: 1, b: "x y"}.
std::multimap<std::string, std::string> ParseQuery(std::string_view text);

}  // namespace wexo::server
