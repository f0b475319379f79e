#include "requests.h"

#include <algorithm>

#include "base/base64.h"

namespace wexo::server {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string FormDecode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 &&
                   HexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool IsBase64Text(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '+' || c == '/' || c == '=';
    });
}

}  // namespace

std::optional<BasicCredentials> ParseBasicAuth(const httplib::Request& req) {
    if (!req.has_header("Authorization")) return std::nullopt;
    const std::string header = req.get_header_value("Authorization");
    std::string_view value = Trim(header);
    constexpr std::string_view scheme = "basic ";
    if (value.size() <= scheme.size()) return std::nullopt;
    std::string prefix(value.substr(0, scheme.size()));
    std::transform(prefix.begin(), prefix.end(), prefix.begin(), [](char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    if (prefix != scheme) return std::nullopt;
    std::string_view encoded = Trim(value.substr(scheme.size()));
    if (encoded.empty() || !IsBase64Text(encoded)) return std::nullopt;
    std::string decoded = Base64Decode(encoded);
    std::size_t colon = decoded.find(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    return BasicCredentials{decoded.substr(0, colon), decoded.substr(colon + 1)};
}

std::string ClientAddress(const httplib::Request& req, const HttpOptions& options) {
    const std::string& peer = req.remote_addr;
    if (options.vTrustedProxies.empty() || !req.has_header("X-Forwarded-For")) return peer;
    if (std::find(options.vTrustedProxies.begin(), options.vTrustedProxies.end(), peer) ==
        options.vTrustedProxies.end())
        return peer;
    std::string forwarded = req.get_header_value("X-Forwarded-For");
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
        if (pair.empty()) continue;
        std::size_t eq = pair.find('=');
        std::string name = FormDecode(pair.substr(0, eq));
        std::string value =
            eq == std::string_view::npos ? std::string() : FormDecode(pair.substr(eq + 1));
        fields[name] = value;
    }
    return fields;
}

std::string CookieValue(const httplib::Request& req, std::string_view name) {
    std::string found;
    auto range = req.headers.equal_range("Cookie");
    for (auto it = range.first; it != range.second; ++it) {
        std::string_view header = it->second;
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
    return 500;
}

std::string SiteOrigin(const httplib::Request& req, const HttpOptions& options) {
    if (!options.sPublicUrl.empty()) {
        std::string url = options.sPublicUrl;
        while (!url.empty() && url.back() == '/') url.pop_back();
        return url;
    }
    std::string host = req.get_header_value("Host");
    bool clean =
        !host.empty() && host.size() < 256 && std::all_of(host.begin(), host.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
        });
    return "https://" + (clean ? host : std::string("localhost"));
}

bool ReadBody(const httplib::ContentReader& reader, std::size_t limit, std::string& body) {
    // The reader fails also when the library itself finds the declared
    // length above the limit, before handing over anything.
    return reader([&](const char* data, std::size_t length) {
        if (body.size() + length > limit) return false;
        body.append(data, length);
        return true;
    });
}

bool SameSecret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace wexo::server
