/*
 * Checks the built-in language text: it is UTF-8 with a comment header ending in the version line,
 * it has the sections Eng, Chs and Cht with the same key lines, and each LanguageKey gets a text
 * of its own when loaded. The translations must keep the English placeholders, percent signs and
 * line breaks, use only characters of their own script, and keep the blanks some texts need.
 * RawSections reads the raw lines because the parsed table, a map, hides order and repeats.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/encoding.h"
#include "lang/language_table.h"

using namespace wexo;

namespace {

// The only key of LanguageKeys that the text does not hold; after loading, its text is its own
// name.
constexpr const char* kAbsentKey = "lpWxRptMonthlyEveryDayOfWeek";

// pos runs up to size inclusive, so a final newline yields a last empty line and empty text yields
// one empty line; '\r' is kept.
std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos <= text.size()) {
        const size_t end = std::min(text.find('\n', pos), text.size());
        lines.emplace_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

struct RawSection {
    std::string name;
    std::vector<std::string> keys;  // in file order, repeats kept
};

// The sections and key lines as they stand in the file, which the parsed
// table (a map) no longer shows.
std::vector<RawSection> RawSections(std::string_view text) {
    std::vector<RawSection> sections;
    for (const std::string& line : Lines(text)) {
        if (line.starts_with("[")) {
            // The name is what lies between '[' and the first ']'; with no ']', find gives npos
            // and the rest of the line is taken.
            sections.push_back({line.substr(1, line.find(']') - 1), {}});
        } else if (!sections.empty() && line.find('=') != std::string::npos) {
            // The key is what comes before the first '=', with trailing blanks trimmed and leading
            // ones kept.
            std::string key = line.substr(0, line.find('='));
            key.erase(key.find_last_not_of(' ') + 1);
            sections.back().keys.push_back(key);
        }
    }
    return sections;
}

std::vector<std::string> Placeholders(const std::string& text) {
    // Matches printf conversions with flags, width, precision and length (I64 and I32 included)
    // and "%%"; the lists are compared in order, so swapping two placeholders fails.
    static const std::regex kPlaceholder(
        R"(%[-+ #0]*(\*|\d+)?(\.(\*|\d+))?(hh|h|ll|l|I64|I32|L|z|j|t)?[diouxXeEfgGcsSp%])");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kPlaceholder);
         it != std::sregex_iterator(); ++it) {
        found.push_back(it->str());
    }
    return found;
}

TEST(BuiltinLanguage, shouldBeUtf8WithTheTranslatorsHeaderFirst) {
    const std::string_view text = BuiltinLanguageText();
    ASSERT_FALSE(text.empty());
    EXPECT_TRUE(IsValidUtf8(text));
    EXPECT_EQ(text.find('\0'), std::string_view::npos);

    const std::vector<std::string> lines = Lines(text);
    const auto firstSection = std::find_if(lines.begin(), lines.end(),
                                           [](const std::string& l) { return l.starts_with("["); });
    ASSERT_NE(firstSection, lines.end());
    std::vector<std::string> header(lines.begin(), firstSection);
    while (!header.empty() && header.back().empty()) header.pop_back();
    ASSERT_FALSE(header.empty());
    // The last non-blank line before the first section must be the version line.
    EXPECT_EQ(header.back(), "#version 0.8.2");
    std::string joined;
    for (const std::string& line : header) {
        EXPECT_TRUE(line.empty() || line[0] == '#' || line[0] == ';') << line;
        joined += line + "\n";
    }
    EXPECT_NE(joined.find("UTF-8"), std::string::npos);
    EXPECT_NE(joined.find("%d"), std::string::npos);

    // Such a line would be skipped without a word.
    for (const std::string& line : lines) {
        EXPECT_TRUE(line.empty() || static_cast<unsigned char>(line[0]) < 0x80) << line;
    }
}

TEST(BuiltinLanguage, shouldHoldTheSameKeyLinesInEverySection) {
    const std::vector<RawSection> sections = RawSections(BuiltinLanguageText());
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].name, "Eng");
    EXPECT_EQ(sections[1].name, "Chs");
    EXPECT_EQ(sections[2].name, "Cht");
    EXPECT_EQ(sections[1].keys, sections[0].keys);
    EXPECT_EQ(sections[2].keys, sections[0].keys);

    const std::vector<std::string>& keys = sections[0].keys;
    // lpWxShortcuts is listed twice in each section.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "lpWxShortcuts"), 2);
    std::set<std::string> expected;
    for (const LanguageKey& key : LanguageKeys()) expected.insert(key.name);
    expected.erase(kAbsentKey);
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()), expected);
    // The one repeat of lpWxShortcuts explains the +1: N names in LanguageKeys less the absent one
    // give N-1 distinct keys, plus one repeat gives N lines.
    EXPECT_EQ(keys.size(), expected.size() + 1);
}

class BuiltinLanguageChoice : public testing::TestWithParam<int> {};

TEST_P(BuiltinLanguageChoice, shouldGiveEveryKeyATextOfItsOwn) {
    LoadLanguageTableFromText(GetParam(), BuiltinLanguageText());
    for (const LanguageKey& key : LanguageKeys()) {
        ASSERT_NE(*key.text, nullptr);
        // A missing key falls back to its name, so only kAbsentKey may equal its name.
        EXPECT_STRNE(*key.text, "") << key.name;
        if (std::string_view(key.name) == kAbsentKey) {
            EXPECT_STREQ(*key.text, key.name);
        } else {
            EXPECT_STRNE(*key.text, key.name);
        }
    }
    // The two keys of each pair must hold the same text.
    EXPECT_STREQ(lpWxStartTimeText, lpWxStartTime);
    EXPECT_STREQ(lpWxDeadlineText, lpWxDeadline);
}

INSTANTIATE_TEST_SUITE_P(Languages, BuiltinLanguageChoice, testing::Values(0, 2, 3));

struct TranslationCase {
    const char* section;
    const char* codePage;  // holds the section's script and not the other one
};

// Lets gtest print the section name for a case in failure output.
void PrintTo(const TranslationCase& c, std::ostream* os) {
    *os << c.section;
}

class BuiltinTranslation : public testing::TestWithParam<TranslationCase> {};

TEST_P(BuiltinTranslation, shouldKeepPlaceholdersAndLineBreaksOfTheEnglishText) {
    const LanguageSections sections = ParseLanguageText(BuiltinLanguageText());
    const LanguageTable& english = sections.at("Eng");
    const LanguageTable& translated = sections.at(GetParam().section);
    ASSERT_EQ(translated.size(), english.size());
    for (const auto& [key, englishText] : english) {
        ASSERT_EQ(translated.count(key), 1u) << key;
        const std::string& text = translated.at(key);
        EXPECT_FALSE(text.empty()) << key;
        EXPECT_EQ(Placeholders(text), Placeholders(englishText)) << key << ": " << text;
        // Counting every '%' also catches a lone one the regex does not match.
        EXPECT_EQ(std::count(text.begin(), text.end(), '%'),
                  std::count(englishText.begin(), englishText.end(), '%'))
            << key << ": " << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
                  std::count(englishText.begin(), englishText.end(), '\n'))
            << key << ": " << text;
    }
}

TEST_P(BuiltinTranslation, shouldUseOnlyCharactersOfItsScript) {
    // GB2312 has no traditional forms and Big5 no simplified ones, so a
    // character of the wrong script does not survive the round trip.
    const LanguageSections sections = ParseLanguageText(BuiltinLanguageText());
    for (const auto& [key, text] : sections.at(GetParam().section)) {
        // A character the code page lacks is lost or replaced on the way there and back, so the
        // strings differ.
        const std::string legacy = Utf8ToLegacy(text, GetParam().codePage);
        EXPECT_EQ(LegacyToUtf8(legacy, GetParam().codePage), text) << key << ": " << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Chinese, BuiltinTranslation,
                         testing::Values(TranslationCase{"Chs", "GB2312"},
                                         TranslationCase{"Cht", "BIG5"}),
                         [](const testing::TestParamInfo<TranslationCase>& p) {
                             return std::string(p.param.section);
                         });

TEST(BuiltinLanguage, shouldKeepTheBlanksThatSeparateTextsInEveryLanguage) {
    const LanguageSections sections = ParseLanguageText(BuiltinLanguageText());
    for (const char* section : {"Eng", "Chs", "Cht"}) {
        const LanguageTable& table = sections.at(section);
        // A name follows these.
        for (const char* key : {"lpWxSendTo", "lpWxSendToShort", "lpWxRecvFromShort"}) {
            EXPECT_TRUE(table.at(key).ends_with(' ')) << section << " " << key;
            EXPECT_FALSE(table.at(key).starts_with(' ')) << section << " " << key;
        }
        // The IP label starts with two blanks in every language.
        EXPECT_TRUE(table.at("lpWxNetSetting_IP").starts_with("  ")) << section;
    }
}

TEST(BuiltinLanguage, shouldKeepTheEnglishTextsWithTheirBlanksAndLineBreaks) {
    LoadLanguageTableFromText(0, BuiltinLanguageText());
    EXPECT_STREQ(lpWxRemoveDataPrompt,
                 "Because you change the user, so the previous\n"
                 "user data will be cleared, whether to continue?");
    EXPECT_STREQ(lpWxNetSetting_IP, "  IP:");
    EXPECT_STREQ(lpWx_groupby_time_repeat, "Repeat ");
    EXPECT_STREQ(lpWxRepeatEnd, " until %04d-%02d-%02d");
    EXPECT_STREQ(lpWxRptWeeklyEvery, "Every %d weeks on %s ");
    EXPECT_STREQ(lpWxTus, "Tus");
    EXPECT_STREQ(lpWxRptShortThur, "Thu");
    EXPECT_STREQ(lpWxShortcuts, "Shortcuts");
    const std::string bigText = lpWxBigText;
    EXPECT_EQ(std::count(bigText.begin(), bigText.end(), '\n'), 7);
    EXPECT_TRUE(bigText.ends_with("unexpected success andfurther enjoy your life."));
}

TEST(BuiltinLanguage, shouldShowTwoLinesForTheChangeOfUserInChinese) {
    for (int language : {kLanguageSimplifiedChinese, kLanguageTraditionalChinese}) {
        LoadLanguageTableFromText(language, BuiltinLanguageText());
        const std::string text = lpWxRemoveDataPrompt;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << language;
        // No literal backslash-n remains: the escape has become a real line break.
        EXPECT_EQ(text.find("\\n"), std::string::npos) << language;
    }
}

}  // namespace
