// Account names, release versions and password hashes.
#include <gtest/gtest.h>

#include <filesystem>

#include "server/account_rules.h"
#include "server/password_hash.h"
#include "server/update_service.h"
#include "testsupport/temp_dir.h"

namespace wexo::server {
namespace {

// One input string and whether it must count as a user name and as an email. Every case accepts at
// most one of the two.
struct NameCase {
    std::string text;
    bool userName;
    bool email;
};

class AccountNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(AccountNames, followTheLoginDialogsRules) {
    EXPECT_EQ(IsValidUserName(GetParam().text), GetParam().userName);
    EXPECT_EQ(IsValidEmail(GetParam().text), GetParam().email);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AccountNames,
    ::testing::Values(
        NameCase{"alice", true, false}, NameCase{"Alice_1", true, false},
        NameCase{"alice@example.com", false, true}, NameCase{"ALICE@EXAMPLE.COM", false, true},
        NameCase{"first.last+tag@mail.example.org", false, true},
        NameCase{"o'neil@example.ie", false, true}, NameCase{"alice smith", false, false},
        NameCase{"alice-smith", false, false}, NameCase{"", false, false},
        NameCase{std::string(32, 'a'), true, false}, NameCase{std::string(33, 'a'), false, false},
        NameCase{"alice@example", false, false}, NameCase{"alice@example.c", false, false},
        NameCase{"alice@exa_mple.com", false, false}, NameCase{".alice@example.com", false, false},
        NameCase{"alice@@example.com", false, false}, NameCase{"alice@example.co1", false, false},
        NameCase{std::string(250, 'a') + "@example.com", false, false},
        NameCase{"名字", false, false}));

struct VersionCase {
    std::string a, b;
    // The sign of a valid comparison, or nullopt when either side is not a dotted list of plain
    // numbers.
    std::optional<int> order;
};

class Versions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(Versions, compareNumberByNumber) {
    EXPECT_EQ(CompareVersions(GetParam().a, GetParam().b), GetParam().order);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Versions,
    ::testing::Values(VersionCase{"0.9.0", "0.9.0", 0}, VersionCase{"0.10.0", "0.9.1", 1},
                      VersionCase{"0.9", "0.9.0", 0}, VersionCase{"1", "0.99.99", 1},
                      VersionCase{"0.9.0", "0.9.0.1", -1}, VersionCase{"1.a", "1.0", std::nullopt},
                      VersionCase{"", "1.0", std::nullopt},
                      VersionCase{"1..0", "1.0", std::nullopt},
                      VersionCase{"-1", "1.0", std::nullopt}));

TEST(ReleaseFiles, areNamedWexoDashVersionWithAnOptionalExtension) {
    EXPECT_EQ(ReleaseVersion("wexo-1.2.0"), "1.2.0");
    EXPECT_EQ(ReleaseVersion("wexo-1.2.0.exe"), "1.2.0");
    EXPECT_EQ(ReleaseVersion("wexo-10"), "10");
    // Refused: an empty or non-numeric version, a capital W, two extensions, a path, a trailing
    // dot and an empty part.
    for (const char* name : {"wexo-", "wexo-x", "Wexo-1.0", "wexo-1.0.tar.gz", "wexo-1.0/../x",
                             "wexo-1.0.", "notes.txt", "wexo-1..0"}) {
        EXPECT_EQ(ReleaseVersion(name), std::nullopt) << name;
    }
}

TEST(PasswordHashes, areArgon2idWithTheirOwnSaltAndTheGivenCost) {
    // 16u << 20 bytes is 16 MiB, which shows up in the hash as m=16384 KiB with t=3 and one lane.
    PasswordCost cost{3, 16u << 20};
    auto first = HashPassword("correct horse", cost);
    auto second = HashPassword("correct horse", cost);
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(first->rfind("$argon2id$v=19$m=16384,t=3,p=1$", 0), 0u) << first.value();
    // Hashing the same password twice gives different strings because each hash has its own salt,
    // yet the first still verifies.
    EXPECT_NE(first.value(), second.value());
    EXPECT_TRUE(VerifyPassword(first.value(), "correct horse"));
    EXPECT_FALSE(VerifyPassword(first.value(), "correct horse "));
    EXPECT_FALSE(VerifyPassword("not a hash", "correct horse"));
    // PasswordCost{} defaults to m=65536 and t=2.
    EXPECT_EQ(HashPassword("x", PasswordCost{})->rfind("$argon2id$v=19$m=65536,t=2,p=1$", 0), 0u);
}

}  // namespace
}  // namespace wexo::server
