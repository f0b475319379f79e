#include <gtest/gtest.h>

#include "base/base64.h"

using wexo::Base64Decode;
using wexo::Base64Encode;

TEST(Base64, shouldEncodeWithFillAsRfc4648) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},          {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFF\xFE", "//4="},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(Base64Encode(plain), encoded) << plain;
        EXPECT_EQ(Base64Decode(encoded), plain) << encoded;
    }
}

TEST(Base64, shouldRejectTextOutsideTheAlphabetOrOfWrongLength) {
    EXPECT_FALSE(Base64Decode("Zm9*"));
    EXPECT_FALSE(Base64Decode("Zm9"));
    EXPECT_FALSE(Base64Decode("Zg==Zg=="));
    EXPECT_EQ(Base64Decode("Zm9v\r\nYmFy"), "foobar");
}
