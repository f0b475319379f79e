/*
 * Checks the Base64 encoder and decoder: known pairs encoded with "=" fill and decoded back,
 * optional CRLF line breaks from the encoder, and a decoder that skips any character outside the
 * alphabet instead of failing.
 */
#include <gtest/gtest.h>

#include "base/base64.h"

using wexo::Base64Decode;
using wexo::Base64Encode;

TEST(Base64, shouldEncodeWithFillAsRfc4648AndDecodeBack) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"ab", "YWI="},          {"abc", "YWJj"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFF\xFE", "//4="},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(Base64Encode(plain), encoded) << plain;
        EXPECT_EQ(Base64Decode(encoded), plain) << encoded;
    }
}

TEST(Base64, shouldBreakLinesAfterEvery80CharactersOfFullGroupsOnly) {
    const std::string sixty(60, 'x');
    // Sixty bytes are 20 groups of three, and each group gives four characters, so one full line
    // is 80 characters.
    const std::string line = Base64Encode(sixty);
    ASSERT_EQ(line.size(), 80u);
    EXPECT_EQ(Base64Encode(sixty, true), line + "\r\n");
    // Sixty-one bytes give one full line, a CRLF, then one byte padded to four characters.
    // Fifty-seven bytes give only 76 characters, so no break appears.
    EXPECT_EQ(Base64Encode(sixty + "x", true), line + "\r\neA==");
    EXPECT_EQ(Base64Encode(sixty + sixty + "xx", true), line + "\r\n" + line + "\r\neHg=");
    EXPECT_EQ(Base64Encode(std::string(57, 'x'), true).find('\r'), std::string::npos);
}

TEST(Base64, shouldSkipCharactersOutsideTheAlphabetWhenDecoding) {
    EXPECT_EQ(Base64Decode("Zm9v\r\nYmFy"), "foobar");
    // After the skip, "Zm9vYg" is one full group of four and two left over. The full group gives
    // three bytes and the two give one more, four bytes in all.
    EXPECT_EQ(Base64Decode("Zm9*vYg"), "foob");     // '*' skipped, three left over give two bytes
    EXPECT_EQ(Base64Decode("Zg"), "f");             // two left over give one
    EXPECT_EQ(Base64Decode("Zm9vY"), "foo");        // a single one is dropped
    EXPECT_EQ(Base64Decode("Zg==Zm8="), "f\x06" "f");  // "=" inside is skipped like anything else
}
