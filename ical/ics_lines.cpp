/*
 * Turns iCalendar text into unfolded content lines and undoes the escapes of TEXT values.
 * ReadContentLines strips a byte-order mark, splits at line feeds, drops a trailing carriage
 * return, checks each physical line as UTF-8, joins folded lines onto the content line before them
 * and skips blank ones. It then has SplitLine cut each line into an upper-case name and its value,
 * and uses a stack of open components to check that BEGIN and END pair up inside one VCALENDAR.
 * The first fault stops reading and carries the line it was found on.
 */
#include "ics_lines.h"

#include <algorithm>
#include <cctype>

namespace wexo::ics {

namespace {

// Names of properties and components are letters, digits and '-'; SplitLine requires the first
// other character to be ';' or ':'.
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool ValidUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // Only the lead-byte pattern and the continuation bytes are checked: 0xxxxxxx takes 0 more
        // bytes, 110xxxxx 1, 1110xxxx 2, 11110xxx 3, and any other lead byte fails.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // Fails when fewer than extra bytes follow, e.g. 0xC3 as the last byte. The +1 for extra 0
        // keeps a plain ASCII byte from ever tripping this test.
        if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += extra + 1;
    }
    return true;
}

bool SplitLine(ContentLine& line, IcsNote& fault) {
    const std::string& text = line.sText;
    std::size_t end = 0;
    while (end < text.size() && IsNameChar(text[end])) ++end;
    if (end == 0 || end == text.size() || (text[end] != ';' && text[end] != ':')) {
        fault = {line.nLine, "not a content line (NAME:value): \"" + text.substr(0, 40) + "\""};
        return false;
    }
    line.sName = Upper(text.substr(0, end));
    bool quoted = false;
    // A quoted parameter value may hold ':', so the value starts after the first colon outside
    // quotes. For example, DTSTART;TZID="a:b":20240101 gives the value 20240101.
    for (std::size_t i = end; i < text.size(); ++i) {
        if (text[i] == '"') quoted = !quoted;
        if (!quoted && text[i] == ':') {
            line.sValue = text.substr(i + 1);
            return true;
        }
    }
    fault = {line.nLine, line.sName + " has no ':' before its value"};
    return false;
}

}  // namespace

bool ReadContentLines(const std::string& input, std::vector<ContentLine>& lines, IcsNote& fault) {
    lines.clear();
    std::string text = input;
    // A leading UTF-8 byte-order mark is dropped so that it does not reach the name of the first
    // line.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    int number = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t eol = text.find('\n', at);
        if (eol == std::string::npos) eol = text.size();
        std::string physical = text.substr(at, eol - at);
        at = eol + 1;
        // Every physical line is counted, blank ones too, so a fault names its line in the file.
        ++number;
        if (!physical.empty() && physical.back() == '\r') physical.pop_back();
        if (!ValidUtf8(physical)) {
            fault = {number, "the text is not UTF-8"};
            return false;
        }
        // A line opening with a space or tab continues the content line before it, with that one
        // character removed. The fold keeps the first physical line as its nLine.
        if (!physical.empty() && (physical[0] == ' ' || physical[0] == '\t')) {
            if (lines.empty()) {
                fault = {number, "a folded line continues nothing"};
                return false;
            }
            lines.back().sText += physical.substr(1);
            continue;
        }
        // Blank lines are skipped only after the fold test, so a folded line that follows a blank
        // line still joins the content line above it.
        if (physical.empty()) continue;
        lines.push_back({number, physical, "", ""});
    }
    if (lines.empty()) {
        fault = {1, "the file is empty"};
        return false;
    }

    // Each pair holds an open component and the line of its BEGIN, so that faults about nesting
    // can point back to it.
    std::vector<std::pair<std::string, int>> open;
    bool ended = false;
    for (ContentLine& line : lines) {
        if (!SplitLine(line, fault)) return false;
        // This test comes after SplitLine, so a malformed line after the end is reported as
        // malformed.
        if (ended) {
            fault = {line.nLine, "text after END:VCALENDAR"};
            return false;
        }
        const std::string component = Upper(line.sValue);
        if (line.sName == "BEGIN") {
            if (open.empty() && component != "VCALENDAR") {
                fault = {line.nLine, "the file does not begin with BEGIN:VCALENDAR"};
                return false;
            }
            if (!open.empty() && component == "VCALENDAR") {
                fault = {line.nLine, "a VCALENDAR inside a VCALENDAR"};
                return false;
            }
            open.emplace_back(component, line.nLine);
        } else if (line.sName == "END") {
            if (open.empty() || open.back().first != component) {
                fault = {line.nLine,
                         open.empty() ? "END:" + component + " without BEGIN"
                                      : "END:" + component + " closes BEGIN:" + open.back().first +
                                            " of line " + std::to_string(open.back().second)};
                return false;
            }
            open.pop_back();
            // Once the outer VCALENDAR closes, any further content line is refused.
            ended = open.empty();
        } else if (open.empty()) {
            fault = {line.nLine, "the file does not begin with BEGIN:VCALENDAR"};
            return false;
        }
    }
    if (!open.empty()) {
        fault = {lines.back().nLine, "the file ends inside " + open.back().first + " of line " +
                                         std::to_string(open.back().second)};
        return false;
    }
    return true;
}

// Each backslash takes the next character as it is, except that n or N gives a newline. For
// example, a\,b becomes a,b. A lone trailing backslash is kept.
std::string UnescapeText(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            out += (next == 'n' || next == 'N') ? '\n' : next;
        } else {
            out += value[i];
        }
    }
    return out;
}

// Escaped pairs stay in the item until the whole item is unescaped, so an escaped comma does not
// split. Empty items are dropped: a,\,b,,c gives a, ",b" and c.
std::vector<std::string> SplitTextList(const std::string& value) {
    std::vector<std::string> items;
    std::string item;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            item += value[i];
            item += value[++i];
        } else if (value[i] == ',') {
            items.push_back(UnescapeText(item));
            item.clear();
        } else {
            item += value[i];
        }
    }
    items.push_back(UnescapeText(item));
    items.erase(std::remove(items.begin(), items.end(), std::string()), items.end());
    return items;
}

}  // namespace wexo::ics
