/*
 * Parses and queries the pieces of HTTP messages that routes use. Header names compare without
 * regard to ASCII case. Query strings are split on & and =, then percent-decoded with + read as a
 * space. Headers of both requests and responses are ordered lists searched from the front, so the
 * first header of a name is the one read and the one replaced.
 */
#include "http_message.h"

namespace wexo::server {

namespace {

// -1 marks a byte that is not a hex digit, which PercentDecode takes as a bad escape.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Only A to Z change; bytes of 0x80 and above pass through, so UTF-8 in a name is compared byte
// for byte.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

std::string PercentDecode(std::string_view s, bool plusIsSpace) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (plusIsSpace && s[i] == '+') {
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

std::multimap<std::string, std::string> ParseQuery(std::string_view text) {
    std::multimap<std::string, std::string> params;
    while (!text.empty()) {
        std::size_t amp = text.find('&');
        std::string_view pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        // Empty pairs, as between the two & of "a=1&&b=2", are skipped, a pair without = gets the
        // empty value, and repeated names all stay in the multimap.
        if (pair.empty()) continue;
        std::size_t eq = pair.find('=');
        std::string name = PercentDecode(pair.substr(0, eq), true);
        std::string value =
            eq == std::string_view::npos ? std::string() : PercentDecode(pair.substr(eq + 1), true);
        params.emplace(std::move(name), std::move(value));
    }
    return params;
}

bool HttpRequest::HasHeader(std::string_view name) const {
    for (const auto& [n, v] : headers) {
        if (SameName(n, name)) return true;
    }
    return false;
}

std::string HttpRequest::Header(std::string_view name) const {
    for (const auto& [n, v] : headers) {
        if (SameName(n, name)) return v;
    }
    return std::string();
}

bool HttpRequest::HasParam(std::string_view name) const {
    return query.find(std::string(name)) != query.end();
}

std::string HttpRequest::Param(std::string_view name) const {
    auto it = query.find(std::string(name));
    return it == query.end() ? std::string() : it->second;
}

// Replaces the value of the first header whose name matches without regard to case, keeping that
// header's spelling of the name; otherwise appends a new header.
void HttpResponse::SetHeader(std::string name, std::string value) {
    for (auto& [n, v] : headers) {
        if (SameName(n, name)) {
            v = std::move(value);
            return;
        }
    }
    headers.emplace_back(std::move(name), std::move(value));
}

void HttpResponse::SetContent(std::string body, std::string contentType) {
    sBody = std::move(body);
    sContentType = std::move(contentType);
}

std::string HttpResponse::Header(std::string_view name) const {
    for (const auto& [n, v] : headers) {
        if (SameName(n, name)) return v;
    }
    return std::string();
}

}  // namespace wexo::server
