/*
 * Checks ParseLanguageText, which splits INI-style text into sections, each a LanguageTable
 * mapping key to text. One-line cases placed under an "[Eng]" header pin down the rules for a
 * single line. The remaining tests cover section headers, keys before any header, repeated
 * sections and empty input.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "lang/language_parser.h"

using namespace wexo;

namespace {

// Each case is one line to parse, plus the single key and text the Eng section must then hold; a
// nullopt text means the section must stay empty.
struct LineCase {
    const char* name;
    std::string line;
    std::string key;
    std::optional<std::string> text;  // nullopt: the line stores nothing
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class LanguageLine : public testing::TestWithParam<LineCase> {};

TEST_P(LanguageLine, shouldReadOneLineOfASection) {
    const LineCase& c = GetParam();
    // Given one line under a section header, When it is parsed
    const LanguageSections sections = ParseLanguageText("[Eng]\n" + c.line + "\n");
    // Then the section holds exactly what the line says
    ASSERT_EQ(sections.count("Eng"), 1u);
    const LanguageTable& eng = sections.at("Eng");
    // When the key differs, the failure message names the key that was stored instead.
    if (c.text) {
        ASSERT_EQ(eng.size(), 1u);
        ASSERT_EQ(eng.count(c.key), 1u) << "key " << eng.begin()->first;
        EXPECT_EQ(eng.at(c.key), *c.text);
    } else {
        EXPECT_TRUE(eng.empty()) << "stored " << eng.begin()->first;
    }
    EXPECT_EQ(sections.size(), 1u);
}

// The key is trimmed, but the text after the first '=' is kept whole. A ';' or '#' marks a comment
// only when it comes before that '='. A leading blank is allowed, but a tab, control byte or high
// byte as the first character skips the line.
INSTANTIATE_TEST_SUITE_P(
    Rules, LanguageLine,
    testing::Values(
        LineCase{"KeyTrimmedTextKept", "  lpWxInbox \t=  In box  ", "lpWxInbox", "  In box  "},
        LineCase{"EmptyText", "lpWxInbox=", "lpWxInbox", ""},
        LineCase{"CrLfEnding", "lpWxInbox=Inbox\r", "lpWxInbox", "Inbox"},
        LineCase{"OnlyOneCarriageReturnDropped", "lpWxInbox=Inbox\r\r", "lpWxInbox", "Inbox\r"},
        LineCase{"BackslashNBecomesLineBreak", "lpWxA=one\\ntwo\\n", "lpWxA", "one\ntwo\n"},
        LineCase{"LoneBackslashKept", "lpWxA=a\\b\\", "lpWxA", "a\\b\\"},
        LineCase{"SemicolonAfterEqualsIsText", "lpWxA=x; y # z [w]", "lpWxA", "x; y # z [w]"},
        LineCase{"SecondEqualsIsText", "lpWxA=a=b", "lpWxA", "a=b"},
        LineCase{"SemicolonBeforeEqualsIsComment", "lpWxA ;note = x", "", std::nullopt},
        LineCase{"HashBeforeEqualsIsComment", "lpWx#A=x", "", std::nullopt},
        LineCase{"SemicolonLineIsComment", "; lpWxA=x", "", std::nullopt},
        LineCase{"HashLineIsComment", "#lpWxA=x", "", std::nullopt},
        LineCase{"NoSpecialCharacter", "lpWxA x", "", std::nullopt},
        LineCase{"LeadingTabSkipsLine", "\tlpWxA=x", "", std::nullopt},
        LineCase{"LeadingControlSkipsLine", "\x01lpWxA=x", "", std::nullopt},
        LineCase{"LeadingHighByteSkipsLine", "\xE6\x94\xB6=x", "", std::nullopt},
        LineCase{"HighBytesInTextKept", "lpWxInbox=\xE6\x94\xB6", "lpWxInbox", "\xE6\x94\xB6"},
        LineCase{"LeadingBlankIsPrintable", " lpWxA=x", "lpWxA", "x"}),
    [](const testing::TestParamInfo<LineCase>& p) { return std::string(p.param.name); });

TEST(LanguageParser, shouldTakeABracketBeforeTheEqualsAsASectionHeader) {
    // Given a line whose "[" comes before its "=" and whose "]" follows
    const LanguageSections sections = ParseLanguageText(
        "[Eng]\n"
        "lpWxA=1\n"
        "lpWxB [ Chs ] =2\n"
        "lpWxC=3\n");
    // Then it switches the section (name trimmed) and stores no key
    EXPECT_EQ(sections.at("Eng"), (LanguageTable{{"lpWxA", "1"}}));
    // The lpWxB line only switches to Chs, so lpWxC lands there and lpWxB is stored nowhere.
    EXPECT_EQ(sections.at("Chs"), (LanguageTable{{"lpWxC", "3"}}));
}

// '[Chs' never closes and ']Cht[' closes before it opens, so neither line switches section or
// creates one.
TEST(LanguageParser, shouldIgnoreHeadersWithoutAClosingBracketAfterTheOpeningOne) {
    const LanguageSections sections = ParseLanguageText(
        "[Eng]\n"
        "[Chs\n"
        "]Cht[\n"
        "lpWxA=1\n");
    EXPECT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections.at("Eng"), (LanguageTable{{"lpWxA", "1"}}));
}

TEST(LanguageParser, shouldKeepKeysApartPerSectionAndLetTheLaterLineWin) {
    const LanguageSections sections = ParseLanguageText(
        "lpWxA=before any section\n"
        "[Eng]\n"
        "lpWxA=first\n"
        "\n"
        "lpWxA=second\n"
        "[Chs]\n"
        "lpWxA=other\n"
        "[Eng]\n"
        "lpWxB=back again");
    // Keys before any header go under the empty section name. Going back to Eng adds to its
    // existing table, and 'second' has overwritten 'first'.
    EXPECT_EQ(sections.at(""), (LanguageTable{{"lpWxA", "before any section"}}));
    EXPECT_EQ(sections.at("Eng"), (LanguageTable{{"lpWxA", "second"}, {"lpWxB", "back again"}}));
    EXPECT_EQ(sections.at("Chs"), (LanguageTable{{"lpWxA", "other"}}));
}

// Comments and blank lines create no section, not even the empty-named one.
TEST(LanguageParser, shouldGiveNoSectionsForEmptyOrCommentOnlyText) {
    EXPECT_TRUE(ParseLanguageText("").empty());
    EXPECT_TRUE(ParseLanguageText("# header\n;note\n\n\n").empty());
}

}  // namespace
