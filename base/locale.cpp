/*
 * Reads the user's locale name from the environment and classifies it as Simplified Chinese, other
 * Chinese or neither; that class picks the legacy code page.
 */
#include "base/locale.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace wexo {

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

}  // namespace

std::string UserLocaleName() {
    if (const char* language = std::getenv("LANGUAGE"); language && *language) {
        std::string first(language);
        // LANGUAGE is a colon-separated list: "zh_TW:en" gives "zh_TW", while an empty first entry
        // (":en") falls through to LC_ALL and the rest.
        first = first.substr(0, first.find(':'));
        if (!first.empty()) return first;
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(name); value && *value) return value;
    }
    return "C";
}

bool IsChineseLocale(const std::string& locale) {
    const std::string l = Lower(locale);
    // "zh" must be followed by the end or a separator, so "zh_TW.UTF-8" matches and "zha" does
    // not.
    return l.rfind("zh", 0) == 0 && (l.size() == 2 || l[2] == '_' || l[2] == '-' || l[2] == '.');
}

bool IsSimplifiedChineseLocale(const std::string& locale) {
    if (!IsChineseLocale(locale)) return false;
    const std::string l = Lower(locale);
    if (l.size() == 2 || l[2] == '.') return true;  // plain "zh": Simplified
    // The region runs up to "." or "@": "zh_CN.UTF-8" gives "cn", "zh-Hans-CN" gives "hans-cn"
    // (which has the "hans" prefix), and "zh_TW" gives "tw", which is not Simplified.
    const std::string region = l.substr(3, l.find_first_of(".@", 3) - 3);
    return region == "cn" || region == "sg" || region == "hans" || region.rfind("hans", 0) == 0;
}

const char* LegacyCodePageForLocale(const std::string& locale) {
    if (IsSimplifiedChineseLocale(locale)) return "GBK";
    if (IsChineseLocale(locale)) return "BIG5";
    return "CP1252";
}

}  // namespace wexo
