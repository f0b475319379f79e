/*
 * Tests RegistryFile, a file-backed store of string and binary values under backslash-separated
 * key paths. The tests cover round-trips of any names and bytes, creation of parent keys, exact
 * matching of key and value names, deletion of whole subtrees and of single values, the file and
 * folder modes, refusal to overwrite a path it cannot read, and concurrent writes from threads and
 * forked processes. They also check the default path from XDG_CONFIG_HOME or HOME, and recovery
 * from damaged files, where the first change keeps the original beside the new file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <thread>

#include "settings/registry_file.h"
#include "testsupport/temp_dir.h"

using namespace wexo;
using wexo::test::ReadFile;
using wexo::test::ScopedEnv;
using wexo::test::TempDir;
using wexo::test::WriteFile;

namespace {

RegistryValue Binary(std::string bytes) {
    return {RegistryType::Binary, std::move(bytes)};
}
RegistryValue Text(std::string text) {
    return {RegistryType::String, std::move(text)};
}

// Each byte value from 0 to 255 appears once, so the file encoding must carry all of them.
std::string AllBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes;
}

class RegistryFileTest : public ::testing::Test {
protected:
    std::string Path() const { return m_dir.File("wexo/registry"); }
    // A new RegistryFile is built on each call, so every read goes back to what is on disk.
    RegistryFile File() const { return RegistryFile(Path()); }
    TempDir m_dir;
};

}  // namespace

// The names include an empty one, spaces, CR LF, a percent sign, non-ASCII text and an embedded
// NUL. They are read back through a separate instance. A name never written gives nullopt, and the
// file begins with the version-1 header line.
TEST_F(RegistryFileTest, shouldKeepValuesOfAnyNameAndContentThroughTheFile) {
    const std::pair<std::string, RegistryValue> values[] = {
        {"UserSetting", Binary(AllBytes())},
        {"", Binary("")},
        {"-", Text("-")},
        {"two words", Text("")},
        {"line\r\nbreak", Text("a\nb\tc d")},
        {"100%", Text("%41 stays %41")},
        {"名字", Text("张三")},
        {std::string("nul\0inside", 10), Binary(std::string("\0\0", 2))},
    };
    // The last segment of the key contains CR LF, so key paths must survive the encoding as well.
    const std::string key = "Software\\Fennlight\\Wexo\\Local\\YWxpY2U=\r\nZm9v";
    for (const auto& [name, value] : values)
        ASSERT_EQ(File().WriteValue(key, name, value), WX_OK) << name;

    const RegistryFile again(Path());
    for (const auto& [name, value] : values) {
        const std::optional<RegistryValue> read = again.ReadValue(key, name);
        ASSERT_TRUE(read.has_value()) << name;
        EXPECT_EQ(*read, value) << name;
    }
    EXPECT_FALSE(again.ReadValue(key, "missing").has_value());
    EXPECT_EQ(ReadFile(Path()).rfind("wexo-registry 1\n", 0), 0u);
}

// One write under a key ending in a backslash creates every ancestor. Leading, doubled and
// trailing separators are ignored when looking keys up, but case is not, for key names or value
// names. A key made only of separators is rejected with EINVAL.
TEST_F(RegistryFileTest, shouldCreateTheKeysAboveAndCompareNamesExactly) {
    ASSERT_EQ(File().WriteValue("Software\\Fennlight\\Wexo\\Local\\", "v", Text("x")), WX_OK);

    for (const char* key : {"Software", "Software\\Fennlight", "Software\\Fennlight\\Wexo",
                            "Software\\Fennlight\\Wexo\\Local", "\\Software\\\\Fennlight\\"}) {
        EXPECT_TRUE(File().KeyExists(key)) << key;
    }
    EXPECT_FALSE(File().KeyExists("software"));
    EXPECT_FALSE(File().KeyExists("Software\\Fennlight\\Wexo\\Local\\Sub"));
    EXPECT_FALSE(File().ReadValue("Software\\Fennlight\\Wexo\\Local", "V").has_value());
    EXPECT_EQ(File().CreateKey("Software\\Empty"), WX_OK);
    EXPECT_TRUE(File().KeyExists("Software\\Empty"));
    EXPECT_EQ(File().CreateKey("\\\\"), static_cast<WxResult>(EINVAL));
}

// Deleting A\B removes A\B, A\B\C and A\B\C\D, but not A\BC or A\B2, which only share its text
// prefix, and not the parent A. A second delete returns ENOENT.
TEST_F(RegistryFileTest, shouldDeleteAKeyWithEverythingBelowItAndNothingBeside) {
    RegistryFile file = File();
    for (const char* key : {"A\\B", "A\\B\\C", "A\\B\\C\\D", "A\\BC", "A\\B2", "A"}) {
        ASSERT_EQ(file.WriteValue(key, "v", Text(key)), WX_OK);
    }

    ASSERT_EQ(file.DeleteKey("A\\B\\"), WX_OK);

    for (const char* gone : {"A\\B", "A\\B\\C", "A\\B\\C\\D"})
        EXPECT_FALSE(file.KeyExists(gone)) << gone;
    for (const char* kept : {"A\\BC", "A\\B2", "A"}) {
        EXPECT_EQ(file.ReadValue(kept, "v"), Text(kept)) << kept;
    }
    EXPECT_EQ(file.DeleteKey("A\\B"), static_cast<WxResult>(ENOENT));
}

// DeleteValue returns ENOENT both for a missing value and for a missing key. Removing a value
// leaves its key and its sibling values in place.
TEST_F(RegistryFileTest, shouldDeleteOneValueAndSayWhenThereWasNone) {
    RegistryFile file = File();
    ASSERT_EQ(file.WriteValue("K", "a", Text("1")), WX_OK);
    ASSERT_EQ(file.WriteValue("K", "b", Text("2")), WX_OK);

    EXPECT_EQ(file.DeleteValue("K", "a"), WX_OK);
    EXPECT_EQ(file.DeleteValue("K", "a"), static_cast<WxResult>(ENOENT));
    EXPECT_EQ(file.DeleteValue("Nowhere", "a"), static_cast<WxResult>(ENOENT));
    EXPECT_FALSE(file.ReadValue("K", "a").has_value());
    EXPECT_EQ(file.ReadValue("K", "b"), Text("2"));
    EXPECT_TRUE(file.KeyExists("K"));
}

// Reads on a file that does not exist create no folder. After two writes the file is 0600, its
// folder 0700, and the folder holds only the file and its lock file, with nothing else left
// behind.
TEST_F(RegistryFileTest, shouldWriteAPrivateFileInOneStepAndCreateNothingOnRead) {
    EXPECT_FALSE(File().KeyExists("K"));
    EXPECT_FALSE(File().ReadValue("K", "v").has_value());
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("wexo")));

    ASSERT_EQ(File().WriteValue("K", "v", Binary("\x01\x02")), WX_OK);
    ASSERT_EQ(File().WriteValue("K", "w", Binary("\x03")), WX_OK);

    struct stat st {};
    ASSERT_EQ(stat(Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(m_dir.File("wexo").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.File("wexo"))) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"registry", "registry.lock"}));
}

// A directory occupies the file's path. A read finds nothing, a write returns EISDIR, and the
// directory and its contents stay untouched.
TEST_F(RegistryFileTest, shouldNeverReplaceAFileItCannotRead) {
    std::filesystem::create_directories(Path() + "/inside");

    EXPECT_FALSE(File().ReadValue("K", "v").has_value());
    EXPECT_EQ(File().WriteValue("K", "v", Text("x")), static_cast<WxResult>(EISDIR));
    EXPECT_TRUE(std::filesystem::is_directory(Path() + "/inside"));
}

// Changes from threads and processes that write at the same time all land.
TEST_F(RegistryFileTest, shouldKeepEveryChangeOfConcurrentWriters) {
    constexpr int kEach = 10;
    // The key is created before any writer starts, so all writers only add values to an existing
    // key.
    ASSERT_EQ(File().CreateKey("K"), WX_OK);
    std::vector<pid_t> children;
    for (int child = 0; child < 2; ++child) {
        // Each child writes its own ten names and exits with its count of failed writes. _exit
        // skips the child's exit handlers and static destructors, which belong to the parent's
        // test run.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            RegistryFile file(Path());
            int failures = 0;
            for (int i = 0; i < kEach; ++i) {
                failures +=
                    file.WriteValue("K", "p" + std::to_string(child) + "-" + std::to_string(i),
                                    Text("x")) != WX_OK;
            }
            _exit(failures);
        }
        children.push_back(pid);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        // The thread writes ignore their results; the reads at the end check whether every value
        // landed.
        threads.emplace_back([this, t] {
            for (int i = 0; i < kEach; ++i) {
                File().WriteValue("K", "t" + std::to_string(t) + "-" + std::to_string(i),
                                  Text("y"));
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    const RegistryFile file = File();
    // 4 writers times kEach 10 gives 40 names, and every one of them must be readable.
    for (const char* prefix : {"p0-", "p1-", "t0-", "t1-"}) {
        for (int i = 0; i < kEach; ++i) {
            EXPECT_TRUE(file.ReadValue("K", prefix + std::to_string(i)).has_value()) << prefix << i;
        }
    }
}

// An absolute XDG_CONFIG_HOME is used as the base. A relative value, or none at all, falls back to
// HOME/.config.
TEST(RegistryFilePath, shouldFollowXdgConfigHomeWhenItIsAbsolute) {
    ScopedEnv home("HOME", "/home/someone");
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "/cfg");
        EXPECT_EQ(RegistryFile::DefaultPath(), "/cfg/wexo/registry");
    }
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "relative/cfg");
        EXPECT_EQ(RegistryFile::DefaultPath(), "/home/someone/.config/wexo/registry");
    }
    ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(RegistryFile::Default().Path(), "/home/someone/.config/wexo/registry");
}

// A damaged file: every line that still makes sense is read, nothing
// crashes, and the next change keeps the original beside the new file.
struct DamagedCase {
    const char* name;
    std::string content;
    // Whether the value under key Good can still be read from the damaged content.
    bool bGoodValueSurvives;
};

class DamagedRegistryFile : public RegistryFileTest,
                            public ::testing::WithParamInterface<DamagedCase> {};

// A damaged file still yields what it can. The first write succeeds and moves the original content
// to ".damaged". The second write, on the now sound file, leaves ".damaged" as it was.
TEST_P(DamagedRegistryFile, shouldReadWhatItCanAndKeepTheOriginalOnTheNextChange) {
    const DamagedCase& c = GetParam();
    std::filesystem::create_directories(m_dir.File("wexo"));
    WriteFile(Path(), c.content);

    EXPECT_EQ(File().ReadValue("Good", "v").has_value(), c.bGoodValueSurvives);

    ASSERT_EQ(File().WriteValue("New", "v", Text("n")), WX_OK);

    EXPECT_EQ(ReadFile(Path() + ".damaged"), c.content);
    EXPECT_EQ(File().ReadValue("New", "v"), Text("n"));
    EXPECT_EQ(File().ReadValue("Good", "v").has_value(), c.bGoodValueSurvives);
    ASSERT_EQ(File().WriteValue("New", "w", Text("m")), WX_OK);
    EXPECT_EQ(ReadFile(Path() + ".damaged"), c.content) << "a sound file is not set aside again";
}

// One key line followed by one string value line, in the file's own line format.
const std::string kGood = "key Good\nstring v ok\n";

// In "truncated", the header takes 16 characters, kGood 21 and "key Other" with its newline 10, so
// the cut at 50 leaves only "bin" of the last line. Only "binaryJunk" loses the Good value.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedRegistryFile,
    ::testing::Values(
        DamagedCase{"garbageLine", "wexo-registry 1\n" + kGood + "what is this\n", true},
        DamagedCase{"oddHex", "wexo-registry 1\n" + kGood + "binary w 0a0\n", true},
        DamagedCase{"brokenEscape", "wexo-registry 1\n" + kGood + "string w %4\n", true},
        DamagedCase{"valueBeforeAnyKey", "wexo-registry 1\nstring w x\n" + kGood, true},
        DamagedCase{"rawControlByte", "wexo-registry 1\n" + kGood + "string w a\tb\n", true},
        DamagedCase{"noHeader", kGood, true},
        DamagedCase{"newerFormat", "wexo-registry 2\n" + kGood, true},
        DamagedCase{"truncated",
                    ("wexo-registry 1\n" + kGood + "key Other\nbinary x 0a0b0").substr(0, 50),
                    true},
        DamagedCase{"binaryJunk", std::string("\x00\xff\xfe\x01key\x00\n\n\x80\x81", 12), false}),
    [](const ::testing::TestParamInfo<DamagedCase>& c) { return std::string(c.param.name); });
