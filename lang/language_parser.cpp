/*
 * Splits INI-like language text into sections of key and text pairs. Lines are cut at '\n' with a
 * trailing '\r' dropped. The first of ';', '#', '[' or '=' on a line decides what the line is, and
 * the two characters \n inside a text become a line break.
 */
#include "lang/language_parser.h"

namespace wexo {

namespace {

std::string_view Trim(std::string_view s) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const size_t last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

std::string ExpandLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a backslash followed by n is replaced; a lone trailing backslash or \t stays as
        // written, so a\nb becomes two lines.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Tabs and bytes above 127 at the start make a line ignored, as older
// versions read it; keys are plain ASCII.
bool StartsPrintable(std::string_view line) {
    // Callers pass only non-empty lines, so front() is always defined.
    const auto c = static_cast<unsigned char>(line.front());
    return c >= 0x20 && c < 0x7F;
}

}  // namespace

LanguageSections ParseLanguageText(std::string_view text) {
    LanguageSections sections;
    std::string section;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;

        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || !StartsPrintable(line)) continue;

        // The earliest mark wins: in "a=b;c" the '=' gives key a the text "b;c", while "; x=y" is
        // a comment.
        const size_t mark = line.find_first_of(";#[=");
        if (mark == std::string_view::npos) continue;
        switch (line[mark]) {
            case '=': {
                const std::string key(Trim(line.substr(0, mark)));
                // The text is not trimmed, so spaces after '=' are kept. A key repeated within a
                // section takes the later text.
                sections[section][key] = ExpandLineBreaks(line.substr(mark + 1));
                break;
            }
            case '[': {
                const size_t close = line.rfind(']');
                if (close == std::string_view::npos || close < mark) break;
                section = Trim(line.substr(mark + 1, close - mark - 1));
                sections.try_emplace(section);
                break;
            }
            default:
                break;  // a comment
        }
    }
    return sections;
}

}  // namespace wexo
