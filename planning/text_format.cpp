/*
 * Fills printf-style placeholders one at a time, walking the format and checking each conversion
 * against the kind of the next argument before using it. A placeholder that fails that check is
 * copied literally and does not use up the argument, so a later matching placeholder takes it.
 * Numbers go through snprintf with a rebuilt spec; texts are padded and cut by hand.
 */
#include "text_format.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace wexo {

namespace {

// A width or precision above this counts as malformed; the limit also sizes the number buffer.
constexpr int kMaxWidth = 256;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of digits at format[i]; false when it is longer than a width
// we would print.
bool ReadNumber(std::string_view format, size_t& i, int& value) {
    value = 0;
    while (i < format.size() && IsDigit(format[i])) {
        value = value * 10 + (format[i] - '0');
        // On failure i stays on the digit that overflowed. In "%300d" reading stops at the third
        // digit, so "%30" is copied and "0d" follows as plain text.
        if (value > kMaxWidth) return false;
        ++i;
    }
    return true;
}

}  // namespace

std::string FormatText(std::string_view format, std::initializer_list<FormatArg> args) {
    std::string out;
    out.reserve(format.size() + 16);
    const FormatArg* next = args.begin();
    size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        const size_t start = i++;
        if (i < format.size() && format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::string flags;
        while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos)
            flags += format[i++];
        int width = 0;
        int precision = -1;
        bool ok = ReadNumber(format, i, width);
        if (ok && i < format.size() && format[i] == '.') {
            ++i;
            ok = ReadNumber(format, i, precision);
        }
        while (ok && i < format.size() && (format[i] == 'l' || format[i] == 'h')) ++i;
        // Length modifiers and I64 are skipped; numbers are always printed as 64-bit lld, whatever
        // modifier the format had.
        if (ok && format.substr(i, 3) == "I64") i += 3;
        const char conversion = ok && i < format.size() ? format[i] : '\0';
        const bool wantsNumber = conversion == 'd' || conversion == 'i' || conversion == 'u';
        const bool wantsText = conversion == 's';
        const bool matches = next != args.end() &&
                             ((wantsNumber && std::holds_alternative<std::int64_t>(*next)) ||
                              (wantsText && std::holds_alternative<std::string_view>(*next)));
        if (!matches) {
            // Example: FormatText("%s %d", {std::int64_t{5}}) copies "%s" and then fills %d with
            // 5. For an unknown conversion the character is left for the main loop to copy as
            // plain text.
            const size_t end = (wantsNumber || wantsText) ? i + 1 : i;
            out.append(format.substr(start, end - start));
            i = end;
            continue;
        }
        ++i;
        std::string spec = "%" + flags;
        if (width > 0) spec += std::to_string(width);
        if (precision >= 0) spec += "." + std::to_string(precision);
        std::vector<char> buffer(2 * kMaxWidth + 64);
        if (wantsNumber) {
            spec += "lld";
            const long long value = std::get<std::int64_t>(*next);
            std::snprintf(buffer.data(), buffer.size(), spec.c_str(), value);
            out += buffer.data();
        } else {
            // A string_view need not end in a null character, so padding and precision for %s are
            // applied here instead of through snprintf.
            const std::string_view text = std::get<std::string_view>(*next);
            size_t shown = text.size();
            if (precision >= 0) shown = std::min(shown, static_cast<size_t>(precision));
            const size_t pad = width > 0 && static_cast<size_t>(width) > shown ? width - shown : 0;
            const bool left = flags.find('-') != std::string::npos;
            if (!left) out.append(pad, ' ');
            out.append(text.substr(0, shown));
            if (left) out.append(pad, ' ');
        }
        ++next;
    }
    return out;
}

}  // namespace wexo
