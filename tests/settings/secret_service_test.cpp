// Runs inside private D-Bus sessions set up by with_keyring.sh: never
// against the user's own keyring.
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <filesystem>

#include "secret_store_contract.h"
#include "settings/stored_account.h"
#include "settings/user_setting.h"
#include "settings_fixture.h"

using namespace wexo;
using wexo::test::ReadFile;
using wexo::test::SettingsTest;

namespace {

// What another program sees in the keyring under the Wexo schema.
std::string PasswordSeenFromOutside(const std::string& account) {
    // Zero-initialising the schema leaves every attribute after index 0 with a null name, which
    // ends libsecret's attribute list, so the lookup matches on the account attribute alone.
    SecretSchema schema{};
    schema.name = "org.wexo.Wexo";
    schema.flags = SECRET_SCHEMA_NONE;
    schema.attributes[0].name = "account";
    schema.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    GError* error = nullptr;
    // Looks the password up through libsecret directly rather than through the product's store, so
    // a match proves the entry is visible to any program that uses the same schema name and
    // attribute.
    gchar* password =
        secret_password_lookup_sync(&schema, nullptr, &error, "account", account.c_str(), nullptr);
    // A lookup error is recorded as a non-fatal failure and the helper still returns, giving an
    // empty string just like a missing entry.
    if (error) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
    }
    std::string result = password ? password : "";
    secret_password_free(password);
    return result;
}

// Locks the default collection of the session's secret service; a failing ASSERT here ends only
// this helper, not the calling test.
void LockDefaultCollection() {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    ASSERT_TRUE(service) << error->message;
    SecretCollection* collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    ASSERT_TRUE(collection) << (error ? error->message : "no default collection");
    GList* objects = g_list_append(nullptr, collection);
    // secret_service_lock_sync returns how many of the listed objects it locked, so the check
    // below expects exactly the single collection passed in.
    const gint locked = secret_service_lock_sync(service, objects, nullptr, nullptr, &error);
    g_list_free(objects);
    g_object_unref(collection);
    g_object_unref(service);
    ASSERT_EQ(locked, 1) << (error ? error->message : "");
}

// Replaces the fixture's in-memory store with the libsecret store and empties the keyring both
// before and after each test, so entries never carry over between tests.
class KeyringTest : public SettingsTest {
protected:
    // m_desktop is declared before m_useDesktop, so it exists when m_useDesktop takes a reference
    // to it; destruction runs in reverse, and the destructor body runs first, so the final
    // RemoveAll still reaches the keyring.
    KeyringTest() : m_desktop(MakeLibsecretStore()), m_useDesktop(*m_desktop) {
        m_desktop->RemoveAll();
    }
    ~KeyringTest() override { m_desktop->RemoveAll(); }

    std::unique_ptr<SecretStore> m_desktop;
    ScopedSecretStore m_useDesktop;
};

// The account is set in the session first because StorePassword stores under the session account
// and, as the stored-account tests show, refuses to store when there is none.
void LogInWithAutoLogin(const std::string& account, const std::string& password) {
    SetSessionAccount(account);
    ASSERT_EQ(StoreLastLogin(account), WX_OK);
    const SecretStatus stored = StorePassword(password);
    ASSERT_TRUE(stored.Ok()) << stored.sReason;
    UserSetting setting;
    setting.bAutoLogin = 1;
    ASSERT_TRUE(SaveUserSetting(setting));
}

}  // namespace

// Runs every shared SecretStore contract test against the desktop keyring as well.
INSTANTIATE_TEST_SUITE_P(Libsecret, SecretStoreContract, ::testing::Values(SecretStoreFactory([] {
                             return MakeLibsecretStore();
                         })));

using KeyringAccount = KeyringTest;

TEST_F(KeyringAccount, shouldAutoLoginAtTheNextStartWithThePasswordFromTheKeyring) {
    LogInWithAutoLogin("alice", "s3cret pw");
    // Clearing the session simulates the next start, so everything checked below must come back
    // from the registry and the keyring.
    ResetSession();

    const SecretStatus status = LoadLastLogin();

    ASSERT_TRUE(status.Ok()) << status.sReason;
    EXPECT_EQ(g_bAutoLogin, 1);
    EXPECT_EQ(GetSessionAccount(), "alice");
    EXPECT_EQ(GetSessionPassword(), "s3cret pw");
    EXPECT_EQ(PasswordSeenFromOutside("alice"), "s3cret pw");
    // Walks every file the settings code left under the config home and checks that the plain
    // password appears in none of them.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ConfigHome())) {
        EXPECT_EQ(ReadFile(entry.path().string()).find("s3cret"), std::string::npos)
            << entry.path();
    }
}

TEST_F(KeyringAccount, shouldLeaveNoPasswordBehindAtLogout) {
    LogInWithAutoLogin("alice", "pw-a");
    // Two logins leave two keyring entries, and bob's is the last login recorded.
    LogInWithAutoLogin("bob", "pw-b");

    EXPECT_EQ(DeleteProductKey(), WX_OK);
    const SecretStatus forgotten = ForgetStoredPasswords();

    ASSERT_TRUE(forgotten.Ok()) << forgotten.sReason;
    EXPECT_EQ(PasswordSeenFromOutside("alice"), "");
    EXPECT_EQ(PasswordSeenFromOutside("bob"), "");
    ResetSession();
    // Auto-login is set to 1 by hand to show that LoadLastLogin without a last login leaves the
    // flag untouched rather than clearing it.
    g_bAutoLogin = 1;
    EXPECT_TRUE(LoadLastLogin().Ok());
    EXPECT_EQ(g_bAutoLogin, 1) << "no last login is left, so nothing changes";
    EXPECT_EQ(GetSessionAccount(), "");
}

using LockedKeyring = KeyringTest;

TEST_F(LockedKeyring, shouldSayTheKeyringIsLockedAndNeitherAutoLoginNorPrompt) {
    LogInWithAutoLogin("alice", "pw");
    ResetSession();
    // The password is stored while the collection is unlocked and only then locked, so the entry
    // exists but cannot be read.
    LockDefaultCollection();
    int prompts = 0;
    // Counts calls to the relogin prompt, which must stay at zero for a locked keyring.
    SetReloginPrompt([&] { ++prompts; });

    const SecretStatus start = LoadLastLogin();
    SetSessionPassword("typed in the login dialog");
    SecretStatus asked;
    const std::string password = GetSessionPassword(&asked);
    const SecretStatus stored = StorePassword("new");
    // Removal goes to the keyring store directly, bypassing the session functions, to show that
    // the store itself reports the lock.
    const SecretStatus removed = m_desktop->Remove("alice");

    EXPECT_EQ(start.code, WX_E_SECRET_LOCKED) << start.sReason;
    EXPECT_NE(start.sReason.find("locked"), std::string::npos) << start.sReason;
    EXPECT_EQ(g_bAutoLogin, 0);
    EXPECT_TRUE(asked.Ok()) << asked.sReason;
    EXPECT_EQ(prompts, 0) << "the password is there, only locked: typing it again would not help";
    EXPECT_EQ(password, "typed in the login dialog");
    EXPECT_EQ(stored.code, WX_E_SECRET_LOCKED) << stored.sReason;
    EXPECT_EQ(removed.code, WX_E_SECRET_LOCKED) << removed.sReason;
}

using NoSecretService = SettingsTest;

// Uses the plain fixture, so no keyring clearing runs at construction; every call to the desktop
// store is expected to fail here.
TEST_F(NoSecretService, shouldSayNoServiceAnswersAndNotAutoLogin) {
    std::unique_ptr<SecretStore> desktop = MakeLibsecretStore();
    ScopedSecretStore useDesktop(*desktop);
    SetSessionAccount("alice");
    ASSERT_EQ(StoreLastLogin("alice"), WX_OK);
    UserSetting setting;
    setting.bAutoLogin = 1;
    ASSERT_TRUE(SaveUserSetting(setting));

    const SecretStatus stored = StorePassword("pw");
    ResetSession();
    const SecretStatus start = LoadLastLogin();

    // The reason is expected to contain the well-known D-Bus name of the secret service.
    EXPECT_EQ(stored.code, WX_E_SECRET_UNAVAILABLE);
    EXPECT_NE(stored.sReason.find("org.freedesktop.secrets"), std::string::npos) << stored.sReason;
    EXPECT_EQ(start.code, WX_E_SECRET_UNAVAILABLE);
    EXPECT_EQ(g_bAutoLogin, 0);
    // The account still loads from the registry even though the password cannot, and auto-login is
    // switched off.
    EXPECT_EQ(GetSessionAccount(), "alice");
    EXPECT_EQ(g_strPassword, "");
}
