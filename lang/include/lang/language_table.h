#pragma once

#include <span>
#include <string_view>

#include "lang/language_parser.h"

namespace wexo {

// Language codes as ChooseLanguage returns them; any other value is English.
inline constexpr int kLanguageSimplifiedChinese = 2;
inline constexpr int kLanguageTraditionalChinese = 3;

// The code the table was last loaded for, as given.
extern int g_nLanguage;
// The menu resource of that language: 166 English, 191 Simplified Chinese,
// 192 Traditional Chinese.
extern int g_nLangMenuId;

// "Eng", "Chs" or "Cht".
const char* LanguageSectionName(int language);
int LanguageMenuId(int language);

// Reads "./lang/lang.ini" from the current directory, or the built-in table
// when that file is missing or empty, takes the section of `language` and
// publishes every key. Never fails: a missing section or key leaves the key
// name as its text. Call it once at start with ChooseLanguage(), before any
// other thread runs.
void LoadLanguageTable(int language);

// The same with `source` in place of the file and the built-in table.
void LoadLanguageTableFromText(int language, std::string_view source);

// The table as last loaded: the chosen section's texts, in UTF-8, plus every
// published key that the section lacks.
const LanguageTable& GetLanguageTable();

// The text of res/lang/lang.ini as compiled into the program.
std::string_view BuiltinLanguageText();

struct LanguageKey {
    const char* name;
    const char** text;
};

// The published keys in publication order.
std::span<const LanguageKey> LanguageKeys();

// One UTF-8 text per key, never null and valid for the life of the process.
// Before the first load each points at its own key name.
#define WEXO_LANGUAGE_KEY(key) extern const char* key;
#include "lang/language_keys.def"
#undef WEXO_LANGUAGE_KEY

// The texts of lpWxStartTime and lpWxDeadline once more, for the editor's
// date buttons and the reminder texts.
extern const char* lpWxStartTimeText;
extern const char* lpWxDeadlineText;

}  // namespace wexo
