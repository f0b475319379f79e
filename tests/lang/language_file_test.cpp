#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lang/language_table.h"
#include "testsupport/temp_dir.h"

using namespace wexo;

namespace {

// Runs each test in a fresh current directory, where "./lang/lang.ini" is looked for.
class LanguageFile : public testing::Test {
protected:
    void SetUp() override {
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_dir.Path());
    }
    void TearDown() override { std::filesystem::current_path(m_previous); }

    void WriteLanguageFile(const std::string& content) {
        std::filesystem::create_directory(m_dir.File("lang"));
        test::WriteFile(m_dir.File("lang/lang.ini"), content);
    }

    test::TempDir m_dir;
    std::filesystem::path m_previous;
};

TEST_F(LanguageFile, shouldUseTheBuiltInTableWithoutAFile) {
    LoadLanguageTable(0);
    EXPECT_STREQ(lpWxInbox, "Inbox");
    LoadLanguageTable(kLanguageSimplifiedChinese);
    EXPECT_STREQ(lpWxInbox, "\xE6\x94\xB6\xE4\xBB\xB6\xE7\xAE\xB1");  // 收件箱
}

TEST_F(LanguageFile, shouldReplaceTheBuiltInTableEvenWhenTheFileLacksKeys) {
    // Given a file with one English key
    WriteLanguageFile("[Eng]\r\nlpWxInbox = My inbox \r\n");
    // When the table is loaded
    LoadLanguageTable(1);
    // Then the file's text is used, and keys it lacks show their names,
    // although the built-in table has them
    EXPECT_STREQ(lpWxInbox, " My inbox ");
    EXPECT_STREQ(lpWxToday, "lpWxToday");
    EXPECT_STREQ(lpWxRemoveDataPrompt, "lpWxRemoveDataPrompt");
}

TEST_F(LanguageFile, shouldShowKeyNamesWhenTheFileLacksTheChosenSection) {
    WriteLanguageFile("[Eng]\nlpWxInbox=Inbox\n");
    LoadLanguageTable(kLanguageTraditionalChinese);
    EXPECT_STREQ(lpWxInbox, "lpWxInbox");
    EXPECT_STREQ(lpWxToday, "lpWxToday");
}

TEST_F(LanguageFile, shouldFallBackToTheBuiltInTableForAnEmptyFile) {
    WriteLanguageFile("");
    LoadLanguageTable(0);
    EXPECT_STREQ(lpWxInbox, "Inbox");
}

TEST_F(LanguageFile, shouldFallBackToTheBuiltInTableWhenThePathIsNotAFile) {
    std::filesystem::create_directories(m_dir.File("lang/lang.ini"));
    LoadLanguageTable(0);
    EXPECT_STREQ(lpWxInbox, "Inbox");
}

TEST_F(LanguageFile, shouldLookInTheCurrentDirectoryOnly) {
    // Given a file one level up, not in the current directory
    WriteLanguageFile("[Eng]\nlpWxInbox=From the file\n");
    std::filesystem::create_directory(m_dir.File("elsewhere"));
    std::filesystem::current_path(m_dir.File("elsewhere"));
    LoadLanguageTable(0);
    EXPECT_STREQ(lpWxInbox, "Inbox");
}

TEST_F(LanguageFile, shouldReadALegacyFileInTheSectionsCodePage) {
    // 收件箱 in GBK, with Windows line ends
    WriteLanguageFile("# old file\r\n[Chs]\r\nlpWxInbox=\xCA\xD5\xBC\xFE\xCF\xE4\r\n");
    LoadLanguageTable(kLanguageSimplifiedChinese);
    EXPECT_STREQ(lpWxInbox, "\xE6\x94\xB6\xE4\xBB\xB6\xE7\xAE\xB1");
}

class BuiltInTable : public LanguageFile, public testing::WithParamInterface<int> {};

// The built-in table is compiled at build time; it must publish exactly what
// reading the same file at run time publishes.
TEST_P(BuiltInTable, shouldPublishWhatParsingTheBuiltInFileGives) {
    const int language = GetParam();
    LoadLanguageTableFromText(language, BuiltinLanguageText());
    std::vector<std::string> parsed;
    for (const LanguageKey& key : LanguageKeys()) parsed.emplace_back(*key.text);
    const LanguageTable parsedTable = GetLanguageTable();
    const std::string parsedStart = lpWxStartTimeText;

    LoadLanguageTable(language);

    std::vector<std::string> compiled;
    for (const LanguageKey& key : LanguageKeys()) compiled.emplace_back(*key.text);
    EXPECT_EQ(compiled, parsed);
    EXPECT_EQ(GetLanguageTable(), parsedTable);
    EXPECT_EQ(lpWxStartTimeText, parsedStart);
    EXPECT_EQ(g_nLangMenuId, LanguageMenuId(language));
}

INSTANTIATE_TEST_SUITE_P(Languages, BuiltInTable,
                         testing::Values(0, kLanguageSimplifiedChinese, kLanguageTraditionalChinese,
                                         7));

}  // namespace
