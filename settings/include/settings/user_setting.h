#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

// Where the settings live in the registry file.
inline constexpr const char* kProductKey = "Software\\Fennlight\\Wexo\\";
inline constexpr const char* kLocalKey = "Software\\Fennlight\\Wexo\\Local\\";
inline constexpr const char* kUserSettingValue = "UserSetting";

inline constexpr std::size_t kUserSettingSize = 160;
inline constexpr std::uint32_t kUserSettingVersion = 0x90000;  // 0.9.0

// Modifier flags of the stored hotkeys.
inline constexpr std::uint16_t kHotkeyShift = 1;
inline constexpr std::uint16_t kHotkeyControl = 2;
inline constexpr std::uint16_t kHotkeyAlt = 4;
inline constexpr std::uint16_t kHotkeyExt = 8;

// The per-user settings record, stored as one 160-byte little-endian block.
// A default-constructed record is all zeros. Nobody caches it: every user
// reads it afresh.
struct UserSetting {
    std::uint16_t wQuickAddMods = 0;
    std::uint16_t wQuickAddKey = 0;
    std::uint16_t wOpenMods = 0;
    std::uint16_t wOpenKey = 0;
    std::uint16_t wSyncMods = 0;
    std::uint16_t wSyncKey = 0;
    std::int32_t bAutoLogin = 0;
    std::int32_t bAutoStart = 0;
    std::uint16_t wSyncMinutes = 0;  // 0 (never), 5, 30, 60 or 120
    std::uint16_t wReserved = 0;     // kept as read
    std::int32_t nLanguage = 0;      // 0 follow the system, 1 English, 2 Simplified, 3 Traditional
    std::uint32_t dwVersion = 0;
    std::int32_t nProxyMode = 0;    // 0 the system's settings, 1 direct, 2 the proxy below
    std::uint32_t dwReserved = 0;   // kept as read
    char16_t szProxyHost[48] = {};  // zero-terminated, at most 47 characters
    char16_t szProxyPort[12] = {};  // zero-terminated, at most 11 characters
};

// In memory the fields sit where they sit in the stored block; the stored
// form is still written field by field (UserSettingBytes).
static_assert(sizeof(UserSetting) == kUserSettingSize);
static_assert(std::is_trivially_copyable_v<UserSetting>);
static_assert(offsetof(UserSetting, bAutoLogin) == 12);
static_assert(offsetof(UserSetting, bAutoStart) == 16);
static_assert(offsetof(UserSetting, wSyncMinutes) == 20);
static_assert(offsetof(UserSetting, wReserved) == 22);
static_assert(offsetof(UserSetting, nLanguage) == 24);
static_assert(offsetof(UserSetting, dwVersion) == 28);
static_assert(offsetof(UserSetting, nProxyMode) == 32);
static_assert(offsetof(UserSetting, dwReserved) == 36);
static_assert(offsetof(UserSetting, szProxyHost) == 40);
static_assert(offsetof(UserSetting, szProxyPort) == 136);

// Reads "UserSetting" into the caller's record. A stored value shorter than
// the record (written by another version) fills its front and leaves the
// rest as the caller prepared it. False, with the record untouched, when
// there is no value or it is longer than 160 bytes.
bool LoadUserSetting(UserSetting& record);

// Writes the 160 bytes, creating the key when missing. True on success.
bool SaveUserSetting(const UserSetting& record);

// The stored form of the record: 160 bytes, little-endian, whatever the
// machine's byte order.
std::string UserSettingBytes(const UserSetting& record);
// Lays stored bytes over the front of the record; false (record untouched)
// when there are more than 160.
bool ApplyUserSettingBytes(std::string_view bytes, UserSetting& record);

// The proxy fields as UTF-8. The setters cut the text to what the field
// holds (47 and 11 UTF-16 units, never half a surrogate pair).
std::string ProxyHostText(const UserSetting& record);
std::string ProxyPortText(const UserSetting& record);
void SetProxyHostText(UserSetting& record, std::string_view text);
void SetProxyPortText(UserSetting& record, std::string_view text);
