/*
 * Tests the autostart desktop entry that SetAutoStart writes under XDG_CONFIG_HOME/autostart, with
 * the fixture redirecting that variable into a temporary folder. The tests check the entry's
 * header, its Exec line, its file mode, that switching on or off twice gives the same result, and
 * that blocked paths make SetAutoStart return false. A separate table checks how QuoteExecArgument
 * quotes a program path.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "settings/autostart.h"
#include "testsupport/temp_dir.h"

using namespace wexo;
using wexo::test::ReadFile;
using wexo::test::ScopedEnv;
using wexo::test::TempDir;
using wexo::test::WriteFile;

namespace {

class AutostartTest : public ::testing::Test {
protected:
    // m_dir is declared before m_config, so it exists when its File path is used for
    // XDG_CONFIG_HOME.
    AutostartTest() : m_config("XDG_CONFIG_HOME", m_dir.File("config")) {}
    std::string EntryPath() const { return m_dir.File("config/autostart/wexo.desktop"); }
    TempDir m_dir;
    ScopedEnv m_config;
};

}  // namespace

TEST_F(AutostartTest, shouldWriteAnEntryStartingTheInstalledProgramBesideThisOne) {
    ASSERT_EQ(AutostartEntryPath(), EntryPath());

    ASSERT_TRUE(SetAutoStart(true));

    const std::string entry = ReadFile(EntryPath());
    // rfind with position 0 only matches at the start, so this checks the entry begins with the
    // group header.
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);
    // This test program is not called "wexo"; the entry names the program
    // that is, in the same folder, and starts it in the tray.
    ASSERT_TRUE(std::filesystem::exists(ModuleFolder() + "/settings_test"));
    EXPECT_NE(entry.find("\nExec=" + QuoteExecArgument(ModuleFolder() + "/wexo") + " --hidden\n"),
              std::string::npos)
        << entry;
    struct stat st {};
    ASSERT_EQ(stat(EntryPath().c_str(), &st), 0);
    // The entry must be readable by others but writable only by the owner (0644).
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    EXPECT_TRUE(SetAutoStart(true)) << "turning it on again rewrites the entry";
    EXPECT_EQ(ReadFile(EntryPath()), entry);
}

TEST_F(AutostartTest, shouldRemoveTheEntryAndSucceedWhenThereIsNone) {
    ASSERT_TRUE(SetAutoStart(true));

    EXPECT_TRUE(SetAutoStart(false));
    EXPECT_FALSE(std::filesystem::exists(EntryPath()));
    EXPECT_TRUE(SetAutoStart(false));
}

TEST_F(AutostartTest, shouldReportWhatItCannotDo) {
    // A directory sits where the entry file belongs, so both removing and writing fail.
    std::filesystem::create_directories(EntryPath() + "/in-the-way");
    EXPECT_FALSE(SetAutoStart(false));
    EXPECT_FALSE(SetAutoStart(true));

    WriteFile(m_dir.File("plain-file"), "x");
    // XDG_CONFIG_HOME now points below a regular file, so the autostart folder cannot be created.
    ScopedEnv config("XDG_CONFIG_HOME", m_dir.File("plain-file/config"));
    EXPECT_FALSE(SetAutoStart(true));
}

// The whole path is wrapped in double quotes. Each double quote, dollar sign and backquote gets
// two backslashes before it, a backslash becomes four, a percent sign is doubled, a newline
// becomes backslash followed by n, and a single quote passes unchanged.
TEST(AutostartExec, shouldQuoteTheProgramAsDesktopEntriesWant) {
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/bin/wexo", R"("/usr/bin/wexo")"},
        {"/opt/my apps/wexo", R"("/opt/my apps/wexo")"},
        {"/opt/a\"b/wexo", R"("/opt/a\\"b/wexo")"},
        {"/opt/a$b/wexo", R"("/opt/a\\$b/wexo")"},
        {"/opt/a`b/wexo", R"("/opt/a\\`b/wexo")"},
        {"/opt/a\\b/wexo", R"("/opt/a\\\\b/wexo")"},
        {"/opt/100%/wexo", R"("/opt/100%%/wexo")"},
        {"/opt/new\nline/wexo", R"("/opt/new\nline/wexo")"},
        {"/opt/'single'/wexo", R"("/opt/'single'/wexo")"},
    };
    for (const auto& [path, quoted] : cases) EXPECT_EQ(QuoteExecArgument(path), quoted) << path;
}
