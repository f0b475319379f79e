/*
 * Pins the 160-byte little-endian layout of UserSetting and how it is saved to and loaded from one
 * binary registry value. DistinctRecord gives every field a different value, so a field at the
 * wrong offset shows up. Pattern and WriteRawSetting place raw values of any length to test short,
 * missing and oversized data. The proxy tests check that text is cut to its UTF-16 field without
 * splitting a character and is read no further than the field's end.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "settings/user_setting.h"
#include "settings_fixture.h"

using namespace wexo;
using wexo::test::SettingsTest;

namespace {

// Each field gets bytes that differ from its neighbours', and the proxy fields get distinct
// non-ASCII and digit units, so any swapped or shifted field changes the bytes.
UserSetting DistinctRecord() {
    UserSetting r;
    r.wQuickAddMods = 0x0102;
    r.wQuickAddKey = 0x0304;
    r.wOpenMods = 0x0506;
    r.wOpenKey = 0x0708;
    r.wSyncMods = 0x090A;
    r.wSyncKey = 0x0B0C;
    r.bAutoLogin = 1;
    // -2 checks that a signed field is stored as four two's-complement bytes, 0xFFFFFFFE.
    r.bAutoStart = -2;
    r.wSyncMinutes = 120;
    r.wReserved = 0xBEEF;
    r.nLanguage = 3;
    r.dwVersion = kUserSettingVersion;
    r.nProxyMode = 2;
    r.dwReserved = 0xDEADBEEF;
    for (int i = 0; i < 48; ++i) r.szProxyHost[i] = static_cast<char16_t>(0x4E00 + i);
    for (int i = 0; i < 12; ++i) r.szProxyPort[i] = static_cast<char16_t>('0' + i);
    return r;
}

// Rebuilds an unsigned value from width bytes, lowest byte first; bytes 02 01 at width 2 give
// 0x0102.
std::uint32_t LittleEndianAt(const std::string& bytes, std::size_t offset, std::size_t width) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < width; ++i) {
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    }
    return v;
}

std::string Pattern(std::size_t length) {
    std::string bytes;
    // Bytes run 0x11, 0x12 and onward, so for the lengths used (at most 161, ending at 0xB1) none
    // is zero and every position differs.
    for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>(0x11 + i);
    return bytes;
}

void WriteRawSetting(const RegistryFile& file, const std::string& bytes) {
    // Writes through a fresh RegistryFile on the same path, so the raw bytes bypass
    // SaveUserSetting and a value of any length can be stored.
    RegistryFile(file.Path())
        .WriteValue(kLocalKey, kUserSettingValue, {RegistryType::Binary, bytes});
}

}  // namespace

TEST(UserSettingLayout, shouldPutEveryFieldLittleEndianAtItsOffset) {
    const std::string bytes = UserSettingBytes(DistinctRecord());
    // The host takes 48 UTF-16 units from offset 40 to 135 and the port takes 12 units from 136 to
    // 159, which ends the record at 160 bytes.
    ASSERT_EQ(bytes.size(), 160u);
    struct Field {
        std::size_t offset, width;
        std::uint32_t value;
    };
    const Field fields[] = {
        {0, 2, 0x0102}, {2, 2, 0x0304},      {4, 2, 0x0506},  {6, 2, 0x0708},
        {8, 2, 0x090A}, {10, 2, 0x0B0C},     {12, 4, 1},      {16, 4, 0xFFFFFFFE},
        {20, 2, 120},   {22, 2, 0xBEEF},     {24, 4, 3},      {28, 4, 0x90000},
        {32, 4, 2},     {36, 4, 0xDEADBEEF}, {40, 2, 0x4E00}, {134, 2, 0x4E00 + 47},
        {136, 2, '0'},  {158, 2, '0' + 11},
    };
    for (const Field& f : fields) {
        EXPECT_EQ(LittleEndianAt(bytes, f.offset, f.width), f.value) << "offset " << f.offset;
    }
    UserSetting back;
    ASSERT_TRUE(ApplyUserSettingBytes(bytes, back));
    // Applying the bytes and serialising again must give the same 160 bytes, reserved fields
    // included.
    EXPECT_EQ(UserSettingBytes(back), bytes);
}

TEST_F(SettingsTest, shouldSaveTheRecordAsOne160ByteValueAndLoadItBack) {
    ASSERT_TRUE(SaveUserSetting(DistinctRecord()));

    const std::optional<RegistryValue> stored =
        Registry().ReadValue("Software\\Fennlight\\Wexo\\Local", "UserSetting");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->type, RegistryType::Binary);
    EXPECT_EQ(stored->data, UserSettingBytes(DistinctRecord()));

    UserSetting loaded;
    ASSERT_TRUE(LoadUserSetting(loaded));
    EXPECT_EQ(UserSettingBytes(loaded), UserSettingBytes(DistinctRecord()))
        << "reserved fields are kept as read";
}

// A value written by another version may be shorter: it fills the front of
// the caller's record and the rest stays as the caller prepared it.
class ShortUserSetting : public SettingsTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ShortUserSetting, shouldFillTheFrontOfTheCallersRecord) {
    const std::size_t length = GetParam();
    WriteRawSetting(Registry(), Pattern(length));

    for (const UserSetting& prepared : {UserSetting{}, DistinctRecord()}) {
        UserSetting record = prepared;
        ASSERT_TRUE(LoadUserSetting(record));

        const std::string bytes = UserSettingBytes(record);
        const std::string before = UserSettingBytes(prepared);
        // Length 41 cuts the first host unit in half and 159 cuts the last port unit; the prefix
        // still comes from the value and the rest from the prepared record.
        EXPECT_EQ(bytes.substr(0, length), Pattern(length));
        EXPECT_EQ(bytes.substr(length), before.substr(length));
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, ShortUserSetting, ::testing::Values(100, 0, 1, 41, 159, 160));

TEST_F(SettingsTest, shouldLeaveTheRecordAloneWhenTheValueIsMissingOrTooLong) {
    UserSetting record = DistinctRecord();
    // No value has been written yet in this fresh config home.
    EXPECT_FALSE(LoadUserSetting(record));

    WriteRawSetting(Registry(), Pattern(161));
    EXPECT_FALSE(LoadUserSetting(record));
    EXPECT_EQ(UserSettingBytes(record), UserSettingBytes(DistinctRecord()));
}

TEST(UserSettingProxy, shouldCutTextToTheFieldAndNeverSplitACharacter) {
    UserSetting r;
    // The host field holds 48 units with one kept for the terminator, so 60 characters are cut to
    // 47; the port's 12 units likewise hold 11.
    SetProxyHostText(r, std::string(60, 'h'));
    EXPECT_EQ(ProxyHostText(r), std::string(47, 'h'));
    EXPECT_EQ(r.szProxyHost[47], u'\0');

    SetProxyPortText(r, "8080");
    EXPECT_EQ(ProxyPortText(r), "8080");
    SetProxyPortText(r, "12345678901234");
    EXPECT_EQ(ProxyPortText(r), "12345678901");

    // 46 units, then a character of two UTF-16 units that would end past 47.
    SetProxyHostText(r, std::string(46, 'a') + "\xF0\x9F\x98\x80");
    // Taking the pair would end at unit 48, past the 47 allowed, so it is dropped whole; with 45
    // units before it, the pair ends at 47 and fits.
    EXPECT_EQ(ProxyHostText(r), std::string(46, 'a'));
    SetProxyHostText(r, std::string(45, 'a') + "\xF0\x9F\x98\x80");
    EXPECT_EQ(ProxyHostText(r), std::string(45, 'a') + "\xF0\x9F\x98\x80");

    SetProxyHostText(r, "proxy.example");
    EXPECT_EQ(ProxyHostText(r), "proxy.example")
        << "a shorter text leaves no tail of the longer one";
}

TEST(UserSettingProxy, shouldReadAFieldWithoutTerminatorOnlyToItsEnd) {
    UserSetting r;
    std::string bytes = UserSettingBytes(r);
    // Sets the low byte of every UTF-16 unit from offset 40 to the end to 'x', which leaves no
    // zero unit in either proxy field.
    for (std::size_t i = 40; i < 160; i += 2) bytes[i] = 'x';
    ASSERT_TRUE(ApplyUserSettingBytes(bytes, r));

    // The host reads its 48 units and stops at its own end instead of running on into the port
    // field.
    EXPECT_EQ(ProxyHostText(r), std::string(48, 'x'));
    EXPECT_EQ(ProxyPortText(r), std::string(12, 'x'));
}
