/*
 * Checks the published language table. LanguageKeys ties each key name to a global text pointer,
 * and LoadLanguageTableFromText fills those pointers from one section of parsed text. The language
 * code picks the section and also sets g_nLanguage and g_nLangMenuId; any key the section lacks
 * gets its own name. GetLanguageTable returns the same key-to-text map. All tests share this
 * global state, so each one sets it with its own load, except the before-load snapshot.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lang/language_table.h"

using namespace wexo;

namespace {

// Taken during static initialisation, before any test loads a table.
const std::vector<std::string> g_textsBeforeLoad = [] {
    // The texts are copied, so later loads cannot change this snapshot.
    std::vector<std::string> texts;
    for (const LanguageKey& key : LanguageKeys()) texts.emplace_back(*key.text);
    return texts;
}();

// Eng has three keys, but Chs and Cht have only lpWxInbox, so the other keys show their names
// under those languages. The parser trims the padding before '='.
const char* const kThreeSections =
    "# comment\n"
    "[Eng]\n"
    "lpWxInbox     =Inbox\n"
    "lpWxStartTime =Start Date\n"
    "lpWxDeadline  =Deadline\n"
    "[Chs]\n"
    "lpWxInbox     =\xE6\x94\xB6\xE4\xBB\xB6\xE7\xAE\xB1\n"  // 收件箱
    "[Cht]\n"
    "lpWxInbox     =\xE6\x94\xB6\xE4\xBB\xB6\xE5\x8C\xA3\n";  // 收件匣

TEST(LanguageKeys, shouldPointEveryKeyAtItsNameBeforeTheFirstLoad) {
    ASSERT_EQ(g_textsBeforeLoad.size(), LanguageKeys().size());
    for (size_t i = 0; i < g_textsBeforeLoad.size(); ++i) {
        EXPECT_EQ(g_textsBeforeLoad[i], LanguageKeys()[i].name);
    }
}

TEST(LanguageKeys, shouldListTheKeysOnceEachInPublicationOrder) {
    const auto keys = LanguageKeys();
    // The texts of the original table first (250 of them), then those that
    // later features added, each once.
    ASSERT_GT(keys.size(), 250u);
    EXPECT_STREQ(keys.front().name, "lpWxSun");
    EXPECT_EQ(keys.front().text, &lpWxSun);
    // Fixed positions catch a reordering of the list; the set below catches a name listed twice.
    EXPECT_STREQ(keys[63].name, "lpWxInbox");
    EXPECT_EQ(keys[63].text, &lpWxInbox);
    EXPECT_STREQ(keys[249].name, "lpWxReminderForbidAdd");
    EXPECT_EQ(keys[249].text, &lpWxReminderForbidAdd);
    EXPECT_STREQ(keys[250].name, "lpWxUpdateReady");
    std::set<std::string> names;
    for (const LanguageKey& key : keys) {
        EXPECT_TRUE(names.insert(key.name).second) << key.name << " listed twice";
    }
}

// The section, menu id and lpWxInbox text that one language code must give.
struct ChoiceCase {
    int language;
    const char* section;
    int menuId;
    const char* inbox;
};

class LanguageChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(LanguageChoice, shouldUseTheSectionAndMenuOfTheLanguage) {
    const ChoiceCase& c = GetParam();
    LoadLanguageTableFromText(c.language, kThreeSections);
    EXPECT_EQ(g_nLanguage, c.language);
    EXPECT_EQ(g_nLangMenuId, c.menuId);
    EXPECT_STREQ(LanguageSectionName(c.language), c.section);
    EXPECT_STREQ(lpWxInbox, c.inbox);
}

// Only 2 and 3 choose Chs and Cht. Every other code tried (0, 1, 4 and -1) gets Eng and menu 166,
// while g_nLanguage keeps the code unchanged.
INSTANTIATE_TEST_SUITE_P(
    Codes, LanguageChoice,
    testing::Values(ChoiceCase{0, "Eng", 166, "Inbox"}, ChoiceCase{1, "Eng", 166, "Inbox"},
                    ChoiceCase{2, "Chs", 191, "\xE6\x94\xB6\xE4\xBB\xB6\xE7\xAE\xB1"},
                    ChoiceCase{3, "Cht", 192, "\xE6\x94\xB6\xE4\xBB\xB6\xE5\x8C\xA3"},
                    ChoiceCase{4, "Eng", 166, "Inbox"}, ChoiceCase{-1, "Eng", 166, "Inbox"}));

TEST(LanguageTable, shouldGiveMissingKeysTheirOwnNames) {
    // Given a Chs section that has only lpWxInbox
    LoadLanguageTableFromText(kLanguageSimplifiedChinese, kThreeSections);
    // Then every other key shows its name, and the table holds all of them
    EXPECT_STREQ(lpWxToday, "lpWxToday");
    EXPECT_STREQ(lpWxRptMonthlyEveryDayOfWeek, "lpWxRptMonthlyEveryDayOfWeek");
    // Missing keys are in the table too, under their own names, so its size equals the key count.
    EXPECT_EQ(GetLanguageTable().size(), LanguageKeys().size());
    EXPECT_EQ(GetLanguageTable().at("lpWxToday"), "lpWxToday");
}

TEST(LanguageTable, shouldShowKeyNamesWhenTheChosenSectionIsMissing) {
    // Given the built-in table loaded before
    LoadLanguageTableFromText(kLanguageTraditionalChinese, BuiltinLanguageText());
    // The built-in text has a Cht lpWxInbox, so the check below shows the earlier texts really
    // being replaced.
    ASSERT_STRNE(lpWxInbox, "lpWxInbox");
    // When a text without a Cht section is loaded for Traditional Chinese
    LoadLanguageTableFromText(kLanguageTraditionalChinese, "[Eng]\nlpWxInbox=Inbox\n");
    // Then every text is its key name, neither English nor the earlier table
    for (const LanguageKey& key : LanguageKeys()) EXPECT_STREQ(*key.text, key.name);
    // The menu id follows the language code even though its section is missing.
    EXPECT_EQ(g_nLangMenuId, 192);
}

TEST(LanguageTable, shouldShowKeyNamesForAnEmptyText) {
    // Loaded first so that the empty text visibly replaces real texts.
    LoadLanguageTableFromText(0, BuiltinLanguageText());
    LoadLanguageTableFromText(0, "");
    for (const LanguageKey& key : LanguageKeys()) EXPECT_STREQ(*key.text, key.name);
}

TEST(LanguageTable, shouldPublishTheExtraDatePointersWithTheKeysTexts) {
    LoadLanguageTableFromText(0, kThreeSections);
    EXPECT_STREQ(lpWxStartTimeText, "Start Date");
    EXPECT_STREQ(lpWxDeadlineText, "Deadline");
    // Code 2 picks Chs, which lacks both keys, so the extra pointers fall back to key names just
    // as the keys do.
    LoadLanguageTableFromText(2, kThreeSections);
    EXPECT_STREQ(lpWxStartTimeText, "lpWxStartTime");
    EXPECT_STREQ(lpWxDeadlineText, "lpWxDeadline");
}

TEST(LanguageTable, shouldKeepTextsOfAnEarlierLoadReadable) {
    // Given a pointer published by one load
    LoadLanguageTableFromText(0, "[Eng]\nlpWxInbox=Inbox of the first load\n");
    // Only the pointer is kept; it is read again after the second load has replaced the table.
    const char* earlier = lpWxInbox;
    // When another table replaces it
    LoadLanguageTableFromText(0, "[Eng]\nlpWxInbox=Inbox of the second load\n");
    // Then both texts are there: a window that kept the pointer shows no garbage
    EXPECT_STREQ(earlier, "Inbox of the first load");
    EXPECT_STREQ(lpWxInbox, "Inbox of the second load");
}

// source is the raw file content; inbox is what lpWxInbox must read after decoding.
struct EncodingCase {
    const char* name;
    int language;
    std::string source;
    std::string inbox;  // UTF-8
};

void PrintTo(const EncodingCase& c, std::ostream* os) {
    *os << c.name;
}

class LanguageEncoding : public testing::TestWithParam<EncodingCase> {};

TEST_P(LanguageEncoding, shouldReadTheTextAsUtf8OrInTheSectionsCodePage) {
    const EncodingCase& c = GetParam();
    LoadLanguageTableFromText(c.language, c.source);
    EXPECT_EQ(std::string(lpWxInbox), c.inbox);
}

// Valid UTF-8 passes unchanged and a leading byte-order mark is dropped. Other bytes are decoded
// in the code page of the chosen section, the one each case name gives.
INSTANTIATE_TEST_SUITE_P(
    Files, LanguageEncoding,
    testing::Values(
        EncodingCase{"Utf8Chs", 2, "[Chs]\nlpWxInbox=\xE6\x94\xB6\xE4\xBB\xB6\xE7\xAE\xB1\n",
                     "\xE6\x94\xB6\xE4\xBB\xB6\xE7\xAE\xB1"},
        EncodingCase{"GbkChs", 2, "[Chs]\nlpWxInbox=\xCA\xD5\xBC\xFE\xCF\xE4\n",
                     "\xE6\x94\xB6\xE4\xBB\xB6\xE7\xAE\xB1"},  // 收件箱
        EncodingCase{"Big5Cht", 3, "[Cht]\nlpWxInbox=\xA6\xAC\xA5\xF3\xA7\x58\n",
                     "\xE6\x94\xB6\xE4\xBB\xB6\xE5\x8C\xA3"},  // 收件匣
        EncodingCase{"Cp1252Eng", 0, "[Eng]\nlpWxInbox=Bo\xEEte \x80\n",
                     "Bo\xC3\xAEte \xE2\x82\xAC"},  // Boîte €
        EncodingCase{"Utf8Eng", 0, "[Eng]\nlpWxInbox=Bo\xC3\xAEte\n", "Bo\xC3\xAEte"},
        EncodingCase{"Utf8WithBom", 3,
                     "\xEF\xBB\xBF[Cht]\nlpWxInbox=\xE6\x94\xB6\xE4\xBB\xB6\xE5\x8C\xA3\n",
                     "\xE6\x94\xB6\xE4\xBB\xB6\xE5\x8C\xA3"}),
    [](const testing::TestParamInfo<EncodingCase>& p) { return std::string(p.param.name); });

}  // namespace
