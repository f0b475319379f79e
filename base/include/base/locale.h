#pragma once

#include <string>

namespace wexo {

// The user's locale name for messages, from LANGUAGE (its first entry),
// LC_ALL, LC_MESSAGES and LANG, in that order; "C" when none is set.
std::string UserLocaleName();

// The language part of a locale name is "zh": Simplified (zh_CN, zh_SG,
// zh-Hans) or other (Traditional) Chinese.
bool IsSimplifiedChineseLocale(const std::string& locale);
bool IsChineseLocale(const std::string& locale);

// The code page that text of older versions was written in on such a
// system: "GBK" for Simplified Chinese, "BIG5" for other Chinese, "CP1252"
// otherwise.
const char* LegacyCodePageForLocale(const std::string& locale);

}  // namespace wexo
