/*
 * Reads and writes the line format of registry_format.h, converting between text and a
 * RegistryTree. ParseRegistry walks the text line by line, remembers the last usable "key" line
 * and files each following value line under it. A line it cannot use marks the result damaged but
 * is skipped, so the rest still loads. FormatRegistry writes the header, then each key and its
 * values in the map's sorted order. Tokens are escaped so that every line splits back into the
 * same tokens.
 */
#include "registry_format.h"

#include <optional>
#include <vector>

namespace wexo {

namespace {

constexpr std::string_view kHeader = "wexo-registry 1";
constexpr char kHex[] = "0123456789abcdef";

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The space must be escaped because it separates tokens. Bytes 0x80 and above pass through
// unchanged.
bool NeedsEscape(unsigned char c) {
    return c <= 0x20 || c == 0x7F || c == '%';
}

// Example: "a b%" becomes "a%20b%25". The escape digits are lowercase. A real "-" becomes "%2D" so
// it does not read back as the empty token.
std::string EscapeToken(std::string_view text) {
    if (text.empty()) return "-";
    if (text == "-") return "%2D";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (NeedsEscape(c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

// Rejects raw control bytes, since a writer would have escaped them. Both upper- and lowercase hex
// digits are accepted, so "%2d" and "%2D" both give "-".
std::optional<std::string> UnescapeToken(std::string_view token) {
    if (token == "-") return std::string();
    std::string out;
    out.reserve(token.size());
    for (std::size_t i = 0; i < token.size(); ++i) {
        const auto c = static_cast<unsigned char>(token[i]);
        if (NeedsEscape(c) && c != '%') return std::nullopt;
        if (c != '%') {
            out += token[i];
            continue;
        }
        // A '%' needs two more characters. In "%2" (size 2), i + 2 = 2 is not below 2, so it is
        // rejected. In "%2D" (size 3) it passes.
        if (i + 2 >= token.size()) return std::nullopt;
        const int hi = HexDigit(token[i + 1]);
        const int lo = HexDigit(token[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

std::string HexBytes(std::string_view bytes) {
    if (bytes.empty()) return "-";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

// An odd length cannot be whole bytes, so "abc" is rejected. "-" stands for no bytes.
std::optional<std::string> ParseHex(std::string_view hex) {
    if (hex == "-") return std::string();
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]);
        const int lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

// Splits at every single space, so "key  a" gives "key", "" and "a" and then fails the token-count
// checks. The result always holds at least one token, so reading tokens[0] is safe. At the last
// token, substr clamps npos - start to the rest of the line.
std::vector<std::string_view> SplitTokens(std::string_view line) {
    std::vector<std::string_view> tokens;
    std::size_t start = 0;
    for (;;) {
        const std::size_t space = line.find(' ', start);
        tokens.push_back(line.substr(start, space - start));
        if (space == std::string_view::npos) break;
        start = space + 1;
    }
    return tokens;
}

}  // namespace

// Each prefix that ends before a backslash is added with try_emplace, so existing values stay.
// Example: "a\b\c" adds "a", "a\b" and "a\b\c".
void AddKeyWithParents(RegistryTree& tree, const std::string& key) {
    for (std::size_t pos = key.find('\\'); pos != std::string::npos;
         pos = key.find('\\', pos + 1)) {
        tree.try_emplace(key.substr(0, pos));
    }
    tree.try_emplace(key);
}

// The loop runs while start <= size, so the part after the last backslash is included. Example:
// "\a\\b\" gives "a\b".
std::string NormalizeKeyPath(std::string_view key) {
    std::string out;
    std::size_t start = 0;
    while (start <= key.size()) {
        std::size_t end = key.find('\\', start);
        if (end == std::string_view::npos) end = key.size();
        if (end > start) {
            if (!out.empty()) out += '\\';
            out.append(key.substr(start, end - start));
        }
        start = end + 1;
    }
    return out;
}

ParsedRegistry ParseRegistry(std::string_view text) {
    ParsedRegistry result;
    const std::string* currentKey = nullptr;
    bool first = true;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // The carriage return is stripped first, so files with CRLF line ends parse the same.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A first line that is not exactly the header marks the text damaged. It is still skipped
        // if it starts with "wexo-registry ", so "wexo-registry 2" is skipped, and any other first
        // line is parsed normally. Empty text is not damaged.
        if (first) {
            first = false;
            if (line != kHeader) result.bDamaged = true;
            if (line.rfind("wexo-registry ", 0) == 0) continue;
        }
        if (line.empty() || line[0] == '#') continue;

        const std::vector<std::string_view> tokens = SplitTokens(line);
        if (tokens[0] == "key" && tokens.size() == 2) {
            std::optional<std::string> path = UnescapeToken(tokens[1]);
            std::string key = path ? NormalizeKeyPath(*path) : std::string();
            if (key.empty()) {
                result.bDamaged = true;
                // Clearing currentKey makes the value lines after an unusable key line count as
                // damaged, rather than landing under the previous key.
                currentKey = nullptr;
                continue;
            }
            AddKeyWithParents(result.tree, key);
            // The pointer is to the map's own key string. std::map insertions do not move existing
            // nodes, so it stays valid as more keys are added.
            currentKey = &result.tree.find(key)->first;
            continue;
        }
        const bool binary = tokens[0] == "binary";
        if ((binary || tokens[0] == "string") && tokens.size() == 3 && currentKey) {
            std::optional<std::string> name = UnescapeToken(tokens[1]);
            std::optional<std::string> data =
                binary ? ParseHex(tokens[2]) : UnescapeToken(tokens[2]);
            if (name && data) {
                // A repeated name under one key replaces the earlier value, so the last line wins.
                result.tree[*currentKey][*name] = RegistryValue{
                    binary ? RegistryType::Binary : RegistryType::String, std::move(*data)};
                continue;
            }
        }
        // Reached by every other line, such as a value line before any key or an unknown first
        // token.
        result.bDamaged = true;
    }
    return result;
}

// Keys without values still get a "key" line, so empty keys survive a rewrite. The output ends
// with a newline.
std::string FormatRegistry(const RegistryTree& tree) {
    std::string out(kHeader);
    out += '\n';
    for (const auto& [key, values] : tree) {
        out += "key ";
        out += EscapeToken(key);
        out += '\n';
        for (const auto& [name, value] : values) {
            const bool binary = value.type == RegistryType::Binary;
            out += binary ? "binary " : "string ";
            out += EscapeToken(name);
            out += ' ';
            out += binary ? HexBytes(value.data) : EscapeToken(value.data);
            out += '\n';
        }
    }
    return out;
}

}  // namespace wexo
