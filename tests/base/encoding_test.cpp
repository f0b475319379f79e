/*
 * Tests text conversion: UTF-8 to UTF-16 and back, including surrogate pairs. Malformed input in
 * either direction becomes replacement characters instead of an error. Legacy code pages convert
 * both ways, with unmappable input becoming a replacement or "?".
 */
#include <gtest/gtest.h>

#include "base/encoding.h"

using namespace wexo;

TEST(Utf, shouldRoundTripTextOutsideTheBasicPlane) {
    const std::string text = "Tasks \xE4\xBB\xBB\xE5\x8A\xA1 \xF0\x9F\x93\x85";  // 任务 📅
    const std::u16string wide = Utf8ToUtf16(text);
    // "Tasks " is 6 units, the two characters and the space make 9, and the calendar's surrogate
    // pair makes 11. Its high half sits at index 9.
    EXPECT_EQ(wide.size(), 11u);  // the calendar is a surrogate pair
    EXPECT_EQ(wide[9], 0xD83D);
    EXPECT_EQ(Utf16ToUtf8(wide), text);
}

TEST(Utf, shouldReplaceMalformedInputInsteadOfFailing) {
    EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong "/"
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_FALSE(IsValidUtf8("\xE4\xBB"));
    EXPECT_TRUE(IsValidUtf8("\xEF\xBF\xBD ok"));
}

struct LegacyCase {
    const char* codePage;
    std::string legacy;
    std::string utf8;
};

class LegacyText : public testing::TestWithParam<LegacyCase> {};

// Each case must decode to the expected UTF-8 and encode back to the exact legacy bytes, so a
// mapping that works in only one direction fails.
TEST_P(LegacyText, shouldConvertBothWays) {
    const LegacyCase& c = GetParam();
    EXPECT_EQ(LegacyToUtf8(c.legacy, c.codePage), c.utf8);
    EXPECT_EQ(Utf8ToLegacy(c.utf8, c.codePage), c.legacy);
}

INSTANTIATE_TEST_SUITE_P(
    CodePages, LegacyText,
    testing::Values(LegacyCase{"GBK", "\xC8\xCE\xCE\xF1", "\xE4\xBB\xBB\xE5\x8A\xA1"},    // 任务
                    LegacyCase{"BIG5", "\xA5\xF4\xB0\xC8", "\xE4\xBB\xBB\xE5\x8B\x99"},   // 任務
                    LegacyCase{"CP1252", "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"}));  // café €

TEST(LegacyText, shouldReplaceBytesTheCodePageDoesNotHave) {
    // 0x81 alone is an incomplete GBK lead byte.
    EXPECT_EQ(LegacyToUtf8("a\x81", "GBK"), "a\xEF\xBF\xBD");
    // A character the code page cannot hold becomes "?" when encoding. Broken legacy input becomes
    // the UTF-8 replacement character when decoding.
    EXPECT_EQ(Utf8ToLegacy("\xE4\xBB\xBB", "CP1252"), "?");
}
