/*
 * Converts UserSetting to and from a fixed byte block and keeps it as a binary value under the
 * local key. UserSettingBytes writes the numbers in a fixed order as little-endian 16- and 32-bit
 * values, then the two proxy text arrays as UTF-16 units. ApplyUserSettingBytes accepts a block
 * shorter than the full size. It starts from the bytes of the record passed in and overlays the
 * stored ones, so fields beyond a short block keep their current values.
 */
#include "settings/user_setting.h"

#include <algorithm>
#include <cstring>

#include "base/encoding.h"
#include "settings/registry_file.h"

namespace {

// Low byte first: 0x1234 is written as 34 12. PutU32 writes the low half first, so 0x12345678
// becomes 78 56 34 12.
void PutU16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void PutU32(std::string& out, std::uint32_t v) {
    PutU16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    PutU16(out, static_cast<std::uint16_t>(v >> 16));
}

// Reads without any bounds check; ApplyUserSettingBytes gives it a block built by
// UserSettingBytes, so every field read is covered.
class Reader {
public:
    explicit Reader(const unsigned char* p) : m_p(p) {}
    std::uint16_t U16() {
        const auto v = static_cast<std::uint16_t>(m_p[0] | (m_p[1] << 8));
        m_p += 2;
        return v;
    }
    std::uint32_t U32() {
        const std::uint32_t lo = U16();
        return lo | (static_cast<std::uint32_t>(U16()) << 16);
    }
    // Reinterprets the bits, so 0xFFFFFFFF reads as -1.
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }

private:
    const unsigned char* m_p;
};

// Text runs up to the first zero unit, or the whole array when there is none.
template <std::size_t N>
std::string FieldText(const char16_t (&field)[N]) {
    const std::size_t length = std::find(field, field + N, u'\0') - field;
    return wexo::Utf16ToUtf8(std::u16string_view(field, length));
}

// Cuts at an embedded zero, then keeps at most N - 1 units so a closing zero fits. A high
// surrogate left last is dropped so no half pair stays: with N = 4 and a third unit of 0xD83D,
// only two units are kept. The array is zeroed first, so no tail of older text remains.
template <std::size_t N>
void SetFieldText(char16_t (&field)[N], std::string_view text) {
    std::u16string wide = wexo::Utf8ToUtf16(text);
    wide = wide.substr(0, wide.find(u'\0'));
    if (wide.size() > N - 1) {
        std::size_t cut = N - 1;
        if (wide[cut - 1] >= 0xD800 && wide[cut - 1] <= 0xDBFF) --cut;
        wide.resize(cut);
    }
    std::fill(field, field + N, u'\0');
    std::copy(wide.begin(), wide.end(), field);
}

}  // namespace

std::string UserSettingBytes(const UserSetting& r) {
    std::string out;
    out.reserve(kUserSettingSize);
    for (std::uint16_t w :
         {r.wQuickAddMods, r.wQuickAddKey, r.wOpenMods, r.wOpenKey, r.wSyncMods, r.wSyncKey}) {
        PutU16(out, w);
    }
    PutU32(out, static_cast<std::uint32_t>(r.bAutoLogin));
    PutU32(out, static_cast<std::uint32_t>(r.bAutoStart));
    PutU16(out, r.wSyncMinutes);
    PutU16(out, r.wReserved);
    PutU32(out, static_cast<std::uint32_t>(r.nLanguage));
    PutU32(out, r.dwVersion);
    PutU32(out, static_cast<std::uint32_t>(r.nProxyMode));
    PutU32(out, r.dwReserved);
    for (char16_t c : r.szProxyHost) PutU16(out, c);
    for (char16_t c : r.szProxyPort) PutU16(out, c);
    return out;
}

bool ApplyUserSettingBytes(std::string_view bytes, UserSetting& record) {
    // Blocks longer than the full record are rejected. An empty block returns true with the record
    // unchanged. A 10-byte block replaces only the first five 16-bit fields.
    if (bytes.size() > kUserSettingSize) return false;
    std::string block = UserSettingBytes(record);
    std::memcpy(block.data(), bytes.data(), bytes.size());
    Reader in(reinterpret_cast<const unsigned char*>(block.data()));
    UserSetting r;
    r.wQuickAddMods = in.U16();
    r.wQuickAddKey = in.U16();
    r.wOpenMods = in.U16();
    r.wOpenKey = in.U16();
    r.wSyncMods = in.U16();
    r.wSyncKey = in.U16();
    r.bAutoLogin = in.I32();
    r.bAutoStart = in.I32();
    r.wSyncMinutes = in.U16();
    r.wReserved = in.U16();
    r.nLanguage = in.I32();
    r.dwVersion = in.U32();
    r.nProxyMode = in.I32();
    r.dwReserved = in.U32();
    for (char16_t& c : r.szProxyHost) c = in.U16();
    for (char16_t& c : r.szProxyPort) c = in.U16();
    // The record is assigned only after the whole block has been read into r.
    record = r;
    return true;
}

bool LoadUserSetting(UserSetting& record) {
    const std::optional<wexo::RegistryValue> value =
        wexo::RegistryFile::Default().ReadValue(kLocalKey, kUserSettingValue);
    // A missing value gives false and leaves record untouched.
    return value && ApplyUserSettingBytes(value->data, record);
}

bool SaveUserSetting(const UserSetting& record) {
    const wexo::RegistryValue value{wexo::RegistryType::Binary, UserSettingBytes(record)};
    return wexo::RegistryFile::Default().WriteValue(kLocalKey, kUserSettingValue, value) == WX_OK;
}

std::string ProxyHostText(const UserSetting& record) {
    return FieldText(record.szProxyHost);
}
std::string ProxyPortText(const UserSetting& record) {
    return FieldText(record.szProxyPort);
}
void SetProxyHostText(UserSetting& record, std::string_view text) {
    SetFieldText(record.szProxyHost, text);
}
void SetProxyPortText(UserSetting& record, std::string_view text) {
    SetFieldText(record.szProxyPort, text);
}
