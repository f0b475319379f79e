#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace wexo {

// Texts by key.
using LanguageTable = std::map<std::string, std::string, std::less<>>;
// Sections by name; keys before the first section header go to "".
using LanguageSections = std::map<std::string, LanguageTable, std::less<>>;

// Splits the text of a language file into its sections. Bytes are kept as
// they are; decoding is the caller's business.
LanguageSections ParseLanguageText(std::string_view text);

}  // namespace wexo
