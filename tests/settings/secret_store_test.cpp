/*
 * Runs the shared store contract against the in-memory store and checks two failure paths: a
 * failure injected into the in-memory store, and the libsecret store when no session bus answers.
 * In both cases each call reports the failure code and clears its out-parameter.
 */
#include <gtest/gtest.h>

#include "secret_store_contract.h"
#include "settings/secret_store.h"
#include "testsupport/temp_dir.h"

using namespace wexo;
using wexo::test::ScopedEnv;
using wexo::test::TempDir;

INSTANTIATE_TEST_SUITE_P(Memory, SecretStoreContract, ::testing::Values(SecretStoreFactory([] {
                             return std::make_unique<MemorySecretStore>();
                         })));

TEST(MemorySecretStore, shouldFailEveryCallAsToldAndRecoverAfterwards) {
    MemorySecretStore store;
    ASSERT_TRUE(store.Store("alice", "pw").Ok());
    const SecretStatus locked{WX_E_SECRET_LOCKED, "locked in this test"};
    // From here on every call returns the injected status instead of touching the stored data.
    store.SetFailure(locked);

    // Out-values start non-empty and true so that the test shows a failing call resets them.
    std::string password = "x";
    EXPECT_EQ(store.Lookup("alice", password).code, WX_E_SECRET_LOCKED);
    EXPECT_EQ(password, "");
    EXPECT_EQ(store.Store("bob", "pw").code, WX_E_SECRET_LOCKED);
    bool stored = true;
    EXPECT_EQ(store.Contains("alice", stored).code, WX_E_SECRET_LOCKED);
    EXPECT_FALSE(stored);
    EXPECT_EQ(store.Remove("alice").sReason, locked.sReason);
    EXPECT_EQ(store.RemoveAll().code, WX_E_SECRET_LOCKED);

    // An empty status lifts the failure, and the password stored before it is still there.
    store.SetFailure({});
    ASSERT_TRUE(store.Lookup("alice", password).Ok());
    EXPECT_EQ(password, "pw");
}

// Without a session bus (a desktop-less login, a service account) the
// desktop's store fails at once with a reason to show, and never hangs.
TEST(LibsecretStoreWithoutBus, shouldSayThatNoSecretServiceAnswers) {
    TempDir dir;
    // Points the bus address at a socket path inside an empty temporary directory, so no bus can
    // answer there, and gives DISPLAY no value for the duration of the test.
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.File("no-bus"));
    ScopedEnv display("DISPLAY", std::nullopt);
    std::unique_ptr<SecretStore> store = MakeLibsecretStore();

    const SecretStatus stored = store->Store("alice", "pw");
    std::string password = "x";
    const SecretStatus looked = store->Lookup("alice", password);

    EXPECT_EQ(stored.code, WX_E_SECRET_UNAVAILABLE);
    EXPECT_NE(stored.sReason.find("secret service does not answer"), std::string::npos)
        << stored.sReason;
    EXPECT_EQ(looked.code, WX_E_SECRET_UNAVAILABLE);
    bool found = true;
    EXPECT_EQ(store->Contains("alice", found).code, WX_E_SECRET_UNAVAILABLE);
    // A failed Contains must report false, not leave the caller's true in place.
    EXPECT_FALSE(found);
    EXPECT_EQ(password, "");
    EXPECT_EQ(store->RemoveAll().code, WX_E_SECRET_UNAVAILABLE);
}
