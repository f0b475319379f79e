/*
 * Checks how the last login and other encoded values reach the registry file, that passwords go
 * only to the secret store, and how LoadLastLogin and GetSessionPassword decide on auto-login and
 * relogin prompts. Names, sections and values are base64-encoded with EncodeRegistryText and
 * written as UTF-16LE binary data ending in a zero unit. Each SettingsTest starts from an empty
 * config home and an in-memory store. CountingSecretStore wraps that store to count reads, and
 * SessionPasswordTest installs a prompt that types a second password.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/encoding.h"
#include "settings/stored_account.h"
#include "settings/user_setting.h"
#include "settings_fixture.h"

using namespace wexo;
using wexo::test::ReadFile;
using wexo::test::SettingsTest;

namespace {

// Widens ASCII to UTF-16LE by following each byte with a zero byte; this is only right for ASCII
// input, which is all the tests pass.
std::string Utf16Le(const std::string& ascii) {
    std::string bytes;
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// Writes lowercase hex with the high nibble first, so the byte 0x3A becomes "3a".
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Appends the two-byte zero unit that stored binary values end with; "YWxp" gives 8 bytes plus 2.
std::string Utf16LeWithZero(const std::string& ascii) {
    return Utf16Le(ascii) + std::string(2, '\0');
}

void SaveAutoLogin(int on) {
    UserSetting s;
    s.bAutoLogin = on;
    ASSERT_TRUE(SaveUserSetting(s));
}

// Counts the questions asked of the store underneath.
class CountingSecretStore : public SecretStore {
public:
    // Keeps only a reference, so the wrapped store must outlive this wrapper.
    explicit CountingSecretStore(SecretStore& inner) : m_inner(inner) {}
    SecretStatus Store(const std::string& a, const std::string& p) override {
        return m_inner.Store(a, p);
    }
    SecretStatus Lookup(const std::string& a, std::string& p) override {
        ++m_nLookups;
        return m_inner.Lookup(a, p);
    }
    // Contains is counted together with Lookup, since both read the store underneath.
    SecretStatus Contains(const std::string& a, bool& stored) override {
        ++m_nLookups;
        return m_inner.Contains(a, stored);
    }
    SecretStatus Remove(const std::string& a) override { return m_inner.Remove(a); }
    SecretStatus RemoveAll() override { return m_inner.RemoveAll(); }
    // Total of Lookup and Contains calls; Store and both removals pass through uncounted.
    int m_nLookups = 0;

private:
    SecretStore& m_inner;
};

// Injected into the memory store to make it behave as if no secret service answered.
const SecretStatus kUnavailable{WX_E_SECRET_UNAVAILABLE, "no secret service in this test"};

}  // namespace

// Joins times copies of part; used to build the 80-character base64 runs below.
std::string Repeat(const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

TEST(RegistryText, shouldEncodeTheUtf8BytesAsBase64WithALineBreakAfter80Characters) {
    // 60 bytes of 'n' encode to exactly 80 characters (20 groups of "bm5u") followed by CRLF, so a
    // break follows every full 80 characters even at the very end; the 61st byte starts a new line
    // as "bg==".
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"alice", "YWxpY2U="},
        {"global", "Z2xvYmFs"},
        {"\xE5\xBC\xA0\xE4\xB8\x89", "5byg5LiJ"},  // two Chinese characters, as UTF-8 bytes
        {std::string(61, 'n'), Repeat("bm5u", 20) + "\r\n" + "bg=="},
        {std::string(60, 'n'), Repeat("bm5u", 20) + "\r\n"},
    };
    for (const auto& [text, encoded] : cases) {
        EXPECT_EQ(EncodeRegistryText(text), encoded) << text;
        EXPECT_EQ(DecodeRegistryText(encoded), text) << encoded;
    }
}

TEST(RegistryText, shouldDecodeLenientlyAndAlwaysGiveUtf8) {
    // Decoding skips line breaks and spaces, and input that is not base64 gives an empty string.
    EXPECT_EQ(DecodeRegistryText("YW\r\nxp Y2U"), "alice");
    EXPECT_EQ(DecodeRegistryText("!!!"), "");
    // A lone 0xFF is not valid UTF-8, so decoding replaces it with a three-byte replacement
    // sequence rather than passing it through.
    const std::string decoded = DecodeRegistryText("/w==");  // the single byte 0xFF
    EXPECT_TRUE(IsValidUtf8(decoded));
    EXPECT_EQ(decoded, "\xEF\xBF\xBD");
}

TEST_F(SettingsTest, shouldStoreTheLastLoginEncodedUnderTheGlobalSection) {
    ASSERT_EQ(StoreLastLogin("alice"), WX_OK);

    // Both the section key and the value name are stored encoded; the key ends with the encoding
    // of "global" from the table above, and ReadEncodedValue below reads the same value by its
    // plain names.
    const std::optional<RegistryValue> value =
        Registry().ReadValue("Software\\Fennlight\\Wexo\\Local\\Z2xvYmFs", "bGFzdExvZ2lu");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->type, RegistryType::Binary);
    // The data is the base64 text as UTF-16LE with a trailing zero unit, not the account's own
    // bytes.
    EXPECT_EQ(value->data, Utf16LeWithZero("YWxpY2U="));
    EXPECT_EQ(ReadEncodedValue("lastLogin", "global"), "alice");
    EXPECT_EQ(ReadFile(RegistryPath()).find("alice"), std::string::npos);
}

TEST_F(SettingsTest, shouldReadBackEncodedValuesWhoseEncodingSpansLines) {
    // Section, name and value are long enough that their encodings pass 80 characters and so
    // contain line breaks.
    const std::string section(70, 's');
    const std::string name = "\xE5\x90\x8D" + std::string(80, 'x');
    const std::string value = std::string(200, 'v') + "\xE5\x80\xBC";
    ASSERT_EQ(WriteEncodedValue(section, name, value), WX_OK);

    EXPECT_EQ(ReadEncodedValue(name, section), value);
    // ReadEncodedValue takes the name first and the section second, while WriteEncodedValue takes
    // the section first.
    EXPECT_EQ(ReadEncodedValue(section, name), "") << "the reader takes the name first";
    EXPECT_TRUE(Registry().KeyExists(std::string(kLocalKey) + EncodeRegistryText(section)));
}

TEST_F(SettingsTest, shouldReadEncodedValuesUpToTheirFirstZeroAndNoLongerThan2600Bytes) {
    const std::string key = std::string(kLocalKey) + EncodeRegistryText("s");
    auto store = [&](const std::string& data) {
        ASSERT_EQ(Registry().WriteValue(key, EncodeRegistryText("n"), {RegistryType::Binary, data}),
                  WX_OK);
    };

    // Reading stops at the first zero unit: the 10 bytes of "YWxp" and its terminator decode to
    // "ali", and the bytes after it are ignored.
    store(Utf16LeWithZero("YWxp") + std::string("W\0Q\0", 4));
    EXPECT_EQ(ReadEncodedValue("n", "s"), "ali");

    std::string atLimit = Utf16LeWithZero("YWxp");
    // Padding after the terminator up to exactly 2600 bytes still reads; one byte more and the
    // whole value is refused.
    atLimit.resize(2600, 'A');
    store(atLimit);
    EXPECT_EQ(ReadEncodedValue("n", "s"), "ali");

    atLimit.push_back('A');
    store(atLimit);
    EXPECT_EQ(ReadEncodedValue("n", "s"), "");
    EXPECT_EQ(ReadEncodedValue("missing", "s"), "");
    EXPECT_EQ(ReadEncodedValue("n", "missing"), "");
}

TEST_F(SettingsTest, shouldKeepThePasswordInTheSecretStoreAndNeverInAFile) {
    SetSessionAccount("alice");
    ASSERT_EQ(StoreLastLogin("alice"), WX_OK);
    ASSERT_TRUE(SaveUserSetting(UserSetting{}));

    const SecretStatus status = StorePassword("s3cret pw");

    ASSERT_TRUE(status.Ok()) << status.sReason;
    std::string stored;
    ASSERT_TRUE(m_store.Lookup("alice", stored).Ok());
    EXPECT_EQ(stored, "s3cret pw");
    // Nothing is written to the registry under the account's section for the password.
    EXPECT_EQ(ReadEncodedValue("pw", "alice"), "");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ConfigHome())) {
        const std::string content = ReadFile(entry.path().string());
        const std::string encoded = EncodeRegistryText("s3cret pw");
        // Searches every file under the config home for the password in plain form,
        // base64-encoded, as UTF-16LE of each, and as hex of all four.
        for (const std::string& form :
             {std::string("s3cret"), encoded, Utf16Le("s3cret"), Utf16Le(encoded)}) {
            EXPECT_EQ(content.find(form), std::string::npos) << entry.path();
            EXPECT_EQ(content.find(Hex(form)), std::string::npos) << entry.path();
        }
    }

    ASSERT_TRUE(StorePassword("").Ok());
    ASSERT_TRUE(m_store.Lookup("alice", stored).Ok());
    EXPECT_EQ(stored, "") << "an empty password removes the stored one";
}

TEST_F(SettingsTest, shouldRefuseToStoreAPasswordForNoAccount) {
    const SecretStatus status = StorePassword("pw");
    EXPECT_EQ(status.code, WX_E_SECRET_NO_ACCOUNT);
    EXPECT_FALSE(status.sReason.empty());
}

TEST_F(SettingsTest, shouldChangeNothingAtStartWithoutALastLogin) {
    g_bAutoLogin = 1;
    SetSessionAccount("earlier");

    EXPECT_TRUE(LoadLastLogin().Ok());

    EXPECT_EQ(g_bAutoLogin, 1);
    EXPECT_EQ(GetSessionAccount(), "earlier");
    EXPECT_FALSE(std::filesystem::exists(ConfigHome())) << "nothing is created";
}

// One start-up scenario: what is on disk and in the store, and what LoadLastLogin must leave
// behind.
struct StartCase {
    const char* name;
    std::optional<int> autoLogin;  // nullopt: no settings record
    // An empty string means that no password is put in the store.
    const char* storedPassword;
    int expectedAutoLogin;
    const char* expectedPassword;
    // The number of store reads expected, as counted by CountingSecretStore.
    int expectedLookups;
};

class LoadLastLoginTest : public SettingsTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(LoadLastLoginTest, shouldAutoLoginOnlyWithThePasswordStoredAndTheSettingOn) {
    const StartCase& c = GetParam();
    ASSERT_EQ(StoreLastLogin("alice"), WX_OK);
    if (c.autoLogin) SaveAutoLogin(*c.autoLogin);
    if (*c.storedPassword) {
        ASSERT_TRUE(m_store.Store("alice", c.storedPassword).Ok());
    }
    CountingSecretStore counting(m_store);
    // The counting wrapper replaces the memory store only from here on, so just LoadLastLogin's
    // reads are counted.
    ScopedSecretStore install(counting);
    // 7 is no value LoadLastLogin should leave, so each expected 0 or 1 proves that it wrote the
    // flag.
    g_bAutoLogin = 7;

    EXPECT_TRUE(LoadLastLogin().Ok());

    EXPECT_EQ(GetSessionAccount(), "alice");
    EXPECT_EQ(g_bAutoLogin, c.expectedAutoLogin);
    EXPECT_EQ(g_strPassword, c.expectedPassword);
    EXPECT_EQ(counting.m_nLookups, c.expectedLookups);
    UserSetting record;
    // A non-zero language is overwritten by the load, which shows that the record read back really
    // exists.
    record.nLanguage = 99;
    EXPECT_TRUE(LoadUserSetting(record)) << "a missing record is written as zeros";
    if (!c.autoLogin) {
        EXPECT_EQ(UserSettingBytes(record), UserSettingBytes(UserSetting{}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadLastLoginTest,
    ::testing::Values(StartCase{"autoLoginWithPassword", 1, "pw", 1, "pw", 1},
                      StartCase{"anyNonZeroFlag", 2, "pw", 1, "pw", 1},
                      StartCase{"autoLoginOff", 0, "pw", 0, "", 0},
                      StartCase{"noPasswordStored", 1, "", 0, "", 1},
                      StartCase{"noSettingsRecord", std::nullopt, "pw", 0, "", 0}),
    [](const ::testing::TestParamInfo<StartCase>& c) { return std::string(c.param.name); });

TEST_F(SettingsTest, shouldNotAutoLoginAndSayWhyWhenTheSecretStoreDoesNotAnswer) {
    ASSERT_EQ(StoreLastLogin("alice"), WX_OK);
    SaveAutoLogin(1);
    // Every store call now fails as unavailable, so the stored flag is on but no password can be
    // read.
    m_store.SetFailure(kUnavailable);
    g_bAutoLogin = 1;

    const SecretStatus status = LoadLastLogin();

    EXPECT_EQ(status.code, WX_E_SECRET_UNAVAILABLE);
    EXPECT_EQ(status.sReason, kUnavailable.sReason);
    EXPECT_EQ(g_bAutoLogin, 0);
    EXPECT_EQ(g_strPassword, "");
    EXPECT_EQ(GetSessionAccount(), "alice");
}

// Starts with alice logged in with a typed password. The prompt counts itself and replaces the
// session password, so a returned "typed again" proves the prompt ran.
class SessionPasswordTest : public SettingsTest {
protected:
    SessionPasswordTest() {
        SetSessionAccount("alice");
        SetSessionPassword("typed at login");
        SetReloginPrompt([this] {
            ++m_nPrompts;
            SetSessionPassword("typed again");
        });
    }
    int m_nPrompts = 0;
};

TEST_F(SessionPasswordTest, shouldPromptWhenAutoLoginIsOnAndNoPasswordIsStored) {
    SaveAutoLogin(1);

    // Auto-login is on but the store holds nothing for alice, so the password is asked for again.
    EXPECT_EQ(GetSessionPassword(), "typed again");
    EXPECT_EQ(m_nPrompts, 1);
}

TEST_F(SessionPasswordTest, shouldNotPromptWhenThePasswordIsStoredOrAutoLoginIsOff) {
    SaveAutoLogin(1);
    ASSERT_TRUE(m_store.Store("alice", "stored").Ok());
    EXPECT_EQ(GetSessionPassword(), "typed at login");

    SaveAutoLogin(0);
    ASSERT_TRUE(m_store.Remove("alice").Ok());
    EXPECT_EQ(GetSessionPassword(), "typed at login");

    SaveAutoLogin(1);
    // With no session account there is nothing to look up, and so no prompt either.
    SetSessionAccount("");
    EXPECT_EQ(GetSessionPassword(), "typed at login");
    EXPECT_EQ(m_nPrompts, 0);
}

TEST_F(SessionPasswordTest, shouldNotPromptAgainAndAgainWhenTheSecretStoreDoesNotAnswer) {
    SaveAutoLogin(1);
    // An unavailable store is not taken as a missing password: the typed one is kept, no prompt
    // appears, and the status reports why.
    m_store.SetFailure(kUnavailable);
    SecretStatus status;

    EXPECT_EQ(GetSessionPassword(&status), "typed at login");

    EXPECT_EQ(m_nPrompts, 0);
    EXPECT_EQ(status.code, WX_E_SECRET_UNAVAILABLE);
}

TEST_F(SettingsTest, shouldForgetEverythingOfTheProductAtLogout) {
    ASSERT_EQ(StoreLastLogin("alice"), WX_OK);
    ASSERT_TRUE(SaveUserSetting(UserSetting{}));
    ASSERT_EQ(Registry().WriteValue("Software\\Fennlight\\Wexo\\WexoPos", "x", {}), WX_OK);
    // This sibling key's name starts with the same characters as the product key, and it must
    // survive, so deletion goes by whole key and not by string prefix.
    ASSERT_EQ(Registry().WriteValue("Software\\Fennlight\\WexoOther", "y", {}), WX_OK);
    SetSessionAccount("alice");
    ASSERT_TRUE(StorePassword("pw").Ok());
    // bob's password is stored directly, with no last login, to show that forgetting covers every
    // account in the store and not only the session's.
    ASSERT_TRUE(m_store.Store("bob", "pw2").Ok());

    EXPECT_EQ(DeleteProductKey(), WX_OK);
    EXPECT_TRUE(ForgetStoredPasswords().Ok());

    EXPECT_FALSE(Registry().KeyExists("Software\\Fennlight\\Wexo"));
    EXPECT_TRUE(Registry().KeyExists("Software\\Fennlight\\WexoOther"));
    std::string password;
    for (const char* account : {"alice", "bob"}) {
        ASSERT_TRUE(m_store.Lookup(account, password).Ok());
        EXPECT_EQ(password, "") << account;
    }
    EXPECT_EQ(DeleteProductKey(), WX_OK) << "nothing left to delete is no failure";
}
