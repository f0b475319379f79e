/*
 * Reads pieces of an HTTP request for the handlers: Basic credentials, the client's address behind
 * trusted proxies, urlencoded form fields and cookie values. It also maps service error codes to
 * HTTP statuses, trims the configured public origin and compares secrets. Every function works
 * only on its arguments and keeps no state between calls.
 */
#include "requests.h"

#include <algorithm>

#include "base/base64.h"

namespace wexo::server {

namespace {

// Strips only spaces and tabs, not other whitespace.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The standard Base64 alphabet plus '='. The URL-safe '-' and '_' are refused.
bool IsBase64Text(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '+' || c == '/' || c == '=';
    });
}

}  // namespace

std::optional<BasicCredentials> ParseBasicAuth(const HttpRequest& req) {
    if (!req.HasHeader("Authorization")) return std::nullopt;
    const std::string header = req.Header("Authorization");
    std::string_view value = Trim(header);
    constexpr std::string_view scheme = "basic ";
    // The value is already trimmed, so "Basic   " becomes "Basic", which is 5 bytes and shorter
    // than the scheme. A value needs at least one byte after "basic ".
    if (value.size() <= scheme.size()) return std::nullopt;
    // Lower-cases only the first six bytes, so "BASIC", "Basic" and "basic" all match the scheme.
    std::string prefix(value.substr(0, scheme.size()));
    std::transform(prefix.begin(), prefix.end(), prefix.begin(), [](char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    if (prefix != scheme) return std::nullopt;
    std::string_view encoded = Trim(value.substr(scheme.size()));
    if (encoded.empty() || !IsBase64Text(encoded)) return std::nullopt;
    std::string decoded = Base64Decode(encoded);
    // Splits at the first colon: "bob:a:b" gives login "bob" and password "a:b". A leading colon
    // means an empty login and is refused.
    std::size_t colon = decoded.find(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    return BasicCredentials{decoded.substr(0, colon), decoded.substr(colon + 1)};
}

std::string ClientAddress(const HttpRequest& req, const HttpOptions& options) {
    const std::string& peer = req.sPeerAddress;
    // The header is used only when proxies are configured and the direct peer is one of them,
    // compared as exact strings.
    if (options.vTrustedProxies.empty() || !req.HasHeader("X-Forwarded-For")) return peer;
    if (std::find(options.vTrustedProxies.begin(), options.vTrustedProxies.end(), peer) ==
        options.vTrustedProxies.end())
        return peer;
    std::string forwarded = req.Header("X-Forwarded-For");
    std::size_t comma = forwarded.rfind(',');
    std::string_view last =
        Trim(comma == std::string::npos ? std::string_view(forwarded)
                                        : std::string_view(forwarded).substr(comma + 1));
    return last.empty() ? peer : std::string(last);
}

std::map<std::string, std::string> ParseForm(std::string_view body) {
    std::map<std::string, std::string> fields;
    while (!body.empty()) {
        std::size_t amp = body.find('&');
        std::string_view pair = body.substr(0, amp);
        body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
        // Empty pairs, as in "a=1&&b=2" or a trailing "&", are skipped.
        if (pair.empty()) continue;
        std::size_t eq = pair.find('=');
        std::string name = PercentDecode(pair.substr(0, eq), true);
        // A pair without '=' gives the name with an empty value, so "flag" yields flag -> "".
        std::string value =
            eq == std::string_view::npos ? std::string() : PercentDecode(pair.substr(eq + 1), true);
        fields[name] = value;
    }
    return fields;
}

std::string CookieValue(const HttpRequest& req, std::string_view name) {
    std::string found;
    // Every Cookie header is scanned, and a later match overwrites an earlier one. The cookie name
    // is compared exactly, with case.
    for (const auto& [headerName, value] : req.headers) {
        if (!SameName(headerName, "Cookie")) continue;
        std::string_view header = value;
        while (!header.empty()) {
            std::size_t semi = header.find(';');
            std::string_view item = Trim(header.substr(0, semi));
            header = semi == std::string_view::npos ? std::string_view() : header.substr(semi + 1);
            std::size_t eq = item.find('=');
            if (eq != std::string_view::npos && item.substr(0, eq) == name)
                found = std::string(item.substr(eq + 1));
        }
    }
    return found;
}

int StatusFor(ErrorCode code) {
    switch (code) {
        case ErrorCode::kInvalid:
            return 400;
        case ErrorCode::kNotFound:
            return 404;
        case ErrorCode::kConflict:
            return 409;
        case ErrorCode::kUnauthorized:
            return 401;
        case ErrorCode::kTooManyAttempts:
            return 429;
        case ErrorCode::kStorage:
            return 500;
    }
    // A code outside the switch falls back to 500.
    return 500;
}

std::string PublicOrigin(const HttpOptions& options) {
    std::string url = options.sPublicUrl;
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

bool SameSecret(std::string_view a, std::string_view b) {
    // A length difference returns at once. Only the byte comparison runs without an early exit.
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace wexo::server
