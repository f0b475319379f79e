/*
 * Defines the behaviour every SecretStore implementation must share, as a value-parameterised
 * suite whose parameter is a factory; each implementation instantiates it with its own factory.
 * SetUp builds a fresh store and empties it, and TearDown empties it again. The Lookup and
 * Contains helpers expect an OK status and hand back the out-value, so tests compare plain
 * results.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "settings/secret_store.h"

// What every SecretStore must do; instantiated for each implementation.
using SecretStoreFactory = std::function<std::unique_ptr<wexo::SecretStore>()>;

class SecretStoreContract : public ::testing::TestWithParam<SecretStoreFactory> {
protected:
    void SetUp() override {
        m_store = GetParam()();
        // Emptying first means entries left by an earlier test, or by an earlier run against a
        // persistent store, cannot leak into this one.
        ASSERT_TRUE(m_store->RemoveAll().Ok());
    }
    void TearDown() override {
        // Checked for null so that a factory which produced no store does not crash teardown.
        if (m_store) m_store->RemoveAll();
    }

    std::string Lookup(const std::string& account) {
        // Seeded with a non-empty value, so a miss must actively clear the out-parameter to pass
        // the tests that expect an empty string.
        std::string password = "not cleared";
        const wexo::SecretStatus status = m_store->Lookup(account, password);
        EXPECT_TRUE(status.Ok()) << status.sReason;
        return password;
    }

    bool Contains(const std::string& account) {
        bool stored = false;
        const wexo::SecretStatus status = m_store->Contains(account, stored);
        EXPECT_TRUE(status.Ok()) << status.sReason;
        return stored;
    }

    std::unique_ptr<wexo::SecretStore> m_store;
};

TEST_P(SecretStoreContract, shouldGiveEachAccountItsOwnPassword) {
    ASSERT_TRUE(m_store->Store("alice", "pw-alice").Ok());
    ASSERT_TRUE(m_store->Store("bob@example.com", "pw-bob").Ok());

    EXPECT_EQ(Lookup("alice"), "pw-alice");
    EXPECT_EQ(Lookup("bob@example.com"), "pw-bob");
    // Neither a prefix nor a different case may match: lookup is by the exact account string.
    EXPECT_EQ(Lookup("ali"), "");
    EXPECT_EQ(Lookup("Alice"), "");
    EXPECT_EQ(Lookup("carol"), "");
    EXPECT_TRUE(Contains("alice"));
    EXPECT_FALSE(Contains("ali"));
}

TEST_P(SecretStoreContract, shouldReplaceAnEarlierPasswordOfTheAccount) {
    ASSERT_TRUE(m_store->Store("alice", "first").Ok());
    ASSERT_TRUE(m_store->Store("alice", "second").Ok());

    EXPECT_EQ(Lookup("alice"), "second");
}

TEST_P(SecretStoreContract, shouldKeepAccountsAndPasswordsOfAnyCharacters) {
    const std::string account = "\xE5\xBC\xA0\xE4\xB8\x89@example.cn";
    // Spaces at both ends, quotes, a backslash, a semicolon and multibyte UTF-8 must all survive
    // the round trip byte for byte.
    const std::string password = " sp\"a'c\\e; \xE5\xAF\x86\xE7\xA0\x81 \xF0\x9F\x94\x91 ";
    ASSERT_TRUE(m_store->Store(account, password).Ok());

    EXPECT_EQ(Lookup(account), password);
}

TEST_P(SecretStoreContract, shouldRemoveOneAccountOrAll) {
    ASSERT_TRUE(m_store->Store("alice", "a").Ok());
    ASSERT_TRUE(m_store->Store("bob", "b").Ok());
    ASSERT_TRUE(m_store->Store("carol", "c").Ok());

    EXPECT_TRUE(m_store->Remove("alice").Ok());
    // Removing an account that was never stored is not an error.
    EXPECT_TRUE(m_store->Remove("nobody").Ok());
    EXPECT_EQ(Lookup("alice"), "");
    EXPECT_FALSE(Contains("alice"));
    EXPECT_EQ(Lookup("bob"), "b");

    EXPECT_TRUE(m_store->RemoveAll().Ok());
    EXPECT_EQ(Lookup("bob"), "");
    EXPECT_EQ(Lookup("carol"), "");
}
