/*
 * Loads one language's texts and publishes them into the global key pointers. LoadLanguageTable
 * reads ./lang/lang.ini and hands it to LoadLanguageTableFromText, which parses it, converts a
 * non-UTF-8 file from the language's legacy code page and fills the map. Without the file, each
 * key is pointed straight at the compiled built-in texts, and filling the map is deferred until
 * GetLanguageTable asks for it. The map, the pending state and the key pointers are changed only
 * under one mutex.
 */
#include "lang/language_table.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>

#include "base/encoding.h"
#include "builtin_language.h"

namespace wexo {

int g_nLanguage = 0;
int g_nLangMenuId = 166;

namespace {

constexpr const char* kLanguageFile = "./lang/lang.ini";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

LanguageTable& Table() {
    static LanguageTable table;
    return table;
}

// A built-in table is published straight from its compiled texts; the map
// that GetLanguageTable returns is only filled when someone asks for it.
struct PendingBuiltin {
    // Set only by a built-in load; cleared by a text load, or once GetLanguageTable has filled the
    // map.
    bool bPending = false;
    const BuiltinSection* pSection = nullptr;  // null: the section is missing
};

PendingBuiltin& Pending() {
    static PendingBuiltin pending;
    return pending;
}

std::mutex& TableMutex() {
    static std::mutex mutex;
    return mutex;
}

const BuiltinSection* FindBuiltinSection(const char* name) {
    // The loop stops at kBuiltinSectionCount, so the null placeholder row that the compiler writes
    // for an empty file is never compared.
    for (std::size_t i = 0; i < kBuiltinSectionCount; ++i)
        if (std::strcmp(kBuiltinSections[i].name, name) == 0) return &kBuiltinSections[i];
    return nullptr;
}

const char* FindBuiltinText(const BuiltinSection* section, const char* key) {
    if (!section) return nullptr;
    const BuiltinText* end = section->texts + section->count;
    // This binary search relies on the compiled texts being ordered by the bytes of their keys,
    // which wexo-lang-compile produces. A section with a count of 0 gives found == end and so
    // null.
    const BuiltinText* found = std::lower_bound(
        section->texts, end, key,
        [](const BuiltinText& entry, const char* k) { return std::strcmp(entry.key, k) < 0; });
    return found != end && std::strcmp(found->key, key) == 0 ? found->text : nullptr;
}

// Published texts are never freed, so a pointer taken before a later load
// stays valid; equal texts share one copy.
const char* Keep(const std::string& text) {
    static std::set<std::string, std::less<>> kept;
    // A duplicate text returns the element already there, so reloading the same file adds nothing,
    // and std::set nodes never move.
    return kept.insert(text).first->c_str();
}

// The code page a language file was written in before our files were UTF-8.
const char* LegacyCodePage(int language) {
    switch (language) {
        case kLanguageSimplifiedChinese:
            return "GBK";
        case kLanguageTraditionalChinese:
            return "BIG5";
        default:
            return "CP1252";
    }
}

std::string ReadLanguageFile() {
    std::ifstream in(kLanguageFile, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void PublishKeys() {
    LanguageTable& table = Table();
    for (const LanguageKey& key : LanguageKeys()) {
        // The key name becomes the text only when the section lacks the key; this also makes the
        // map list every published key.
        const auto entry = table.try_emplace(key.name, key.name).first;
        *key.text = Keep(entry->second);
    }
    // These copies are refreshed after their source keys, so they carry the newly loaded texts.
    lpWxStartTimeText = lpWxStartTime;
    lpWxDeadlineText = lpWxDeadline;
}

}  // namespace

const char* LanguageSectionName(int language) {
    switch (language) {
        case kLanguageSimplifiedChinese:
            return "Chs";
        case kLanguageTraditionalChinese:
            return "Cht";
        default:
            return "Eng";
    }
}

int LanguageMenuId(int language) {
    switch (language) {
        case kLanguageSimplifiedChinese:
            return 191;
        case kLanguageTraditionalChinese:
            return 192;
        default:
            return 166;
    }
}

void LoadLanguageTable(int language) {
    const std::string file = ReadLanguageFile();
    // Returns before locking, because LoadLanguageTableFromText takes the same mutex itself.
    if (!file.empty()) {
        LoadLanguageTableFromText(language, file);
        return;
    }
    std::lock_guard lock(TableMutex());
    g_nLanguage = language;
    g_nLangMenuId = LanguageMenuId(language);
    const BuiltinSection* section = FindBuiltinSection(LanguageSectionName(language));
    // The map is emptied now and refilled lazily. The key pointers go straight to compiled strings
    // that live for the whole program, without passing through Keep.
    Table().clear();
    Pending() = {true, section};
    for (const LanguageKey& key : LanguageKeys()) {
        const char* text = FindBuiltinText(section, key.name);
        *key.text = text ? text : key.name;
    }
    lpWxStartTimeText = lpWxStartTime;
    lpWxDeadlineText = lpWxDeadline;
}

void LoadLanguageTableFromText(int language, std::string_view source) {
    std::lock_guard lock(TableMutex());
    // Drops any pending built-in fill, so GetLanguageTable will not mix built-in texts into this
    // table.
    Pending() = {};
    g_nLanguage = language;
    g_nLangMenuId = LanguageMenuId(language);

    if (source.starts_with(kUtf8Bom)) source.remove_prefix(kUtf8Bom.size());
    // Validity is judged over the whole file, so one invalid byte anywhere makes every section
    // decode from the legacy code page.
    const bool utf8 = IsValidUtf8(source);
    const LanguageSections sections = ParseLanguageText(source);
    // A missing section leaves an empty table: every key then shows its name.
    LanguageTable& table = Table();
    table.clear();
    const auto section = sections.find(LanguageSectionName(language));
    if (section != sections.end()) {
        const char* codePage = LegacyCodePage(language);
        for (const auto& [key, text] : section->second) {
            if (utf8) {
                table.emplace(key, text);
            } else {
                // If two keys convert to the same UTF-8 bytes, the first is kept, since emplace
                // does not overwrite.
                table.emplace(LegacyToUtf8(key, codePage), LegacyToUtf8(text, codePage));
            }
        }
    }
    PublishKeys();
}

const LanguageTable& GetLanguageTable() {
    std::lock_guard lock(TableMutex());
    PendingBuiltin& pending = Pending();
    // Runs at most once per built-in load: the section's texts go in first, then key names for the
    // keys the section lacks.
    if (pending.bPending) {
        LanguageTable& table = Table();
        if (const BuiltinSection* section = pending.pSection) {
            for (std::size_t i = 0; i < section->count; ++i)
                table.emplace(section->texts[i].key, section->texts[i].text);
        }
        for (const LanguageKey& key : LanguageKeys()) table.try_emplace(key.name, key.name);
        pending = {};
    }
    return Table();
}

std::string_view BuiltinLanguageText() {
    return {reinterpret_cast<const char*>(kBuiltinLanguageBytes), kBuiltinLanguageSize};
}

}  // namespace wexo
