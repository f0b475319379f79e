// wexo-lang-compile INPUT OUTPUT
// Writes the sections of a language file as C++ tables (texts in UTF-8,
// keys in byte order), so that the program starts without parsing its
// built-in language file. Reads the file exactly as a load does.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "base/encoding.h"
#include "lang/language_parser.h"

namespace {

// The code page a section was written in when the file is not UTF-8, as a
// load picks it for the language of that section.
const char* LegacyCodePage(const std::string& section) {
    if (section == "Chs") return "GBK";
    if (section == "Cht") return "BIG5";
    return "CP1252";
}

// Every byte outside printable ASCII as a three-digit octal escape, which
// cannot run into the next character.
std::string Literal(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte >= 0x20 && byte < 0x7F && c != '?') {
            out += c;
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", byte);
            out += escape;
        }
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: wexo-lang-compile INPUT OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "wexo-lang-compile: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream content;
    content << in.rdbuf();
    std::string_view text = content.view();
    constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
    if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
    const bool utf8 = wexo::IsValidUtf8(text);
    const wexo::LanguageSections sections = wexo::ParseLanguageText(text);

    std::ostringstream out;
    out << "// Generated from res/lang/lang.ini by wexo-lang-compile.\n"
        << "#include \"builtin_language.h\"\n\nnamespace wexo {\n\nnamespace {\n\n";
    int index = 0;
    for (const auto& [name, texts] : sections) {
        // Keys are converted before they are ordered: the order is the one
        // of the converted bytes.
        wexo::LanguageTable converted;
        for (const auto& [key, value] : texts) {
            if (utf8)
                converted.emplace(key, value);
            else
                converted.emplace(wexo::LegacyToUtf8(key, LegacyCodePage(name)),
                                  wexo::LegacyToUtf8(value, LegacyCodePage(name)));
        }
        out << "constexpr BuiltinText kSection" << index++ << "[] = {\n";
        for (const auto& [key, value] : converted)
            out << "    {" << Literal(key) << ", " << Literal(value) << "},\n";
        if (converted.empty()) out << "    {nullptr, nullptr},\n";
        out << "};\n\n";
    }
    out << "}  // namespace\n\nconst BuiltinSection kBuiltinSections[] = {\n";
    index = 0;
    for (const auto& [name, texts] : sections) {
        out << "    {" << Literal(name) << ", kSection" << index++ << ", " << texts.size()
            << "},\n";
    }
    if (sections.empty()) out << "    {nullptr, nullptr, 0},\n";
    out << "};\nconst std::size_t kBuiltinSectionCount = " << sections.size()
        << ";\n\n}  // namespace wexo\n";

    const std::string temporary = std::string(argv[2]) + ".tmp";
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << out.str();
    file.close();
    if (!file || std::rename(temporary.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "wexo-lang-compile: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
