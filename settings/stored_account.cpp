/*
 * Keeps the last login name in the settings file and the auto-login password in the active secret
 * store. A value under a section gets a name encoded with EncodeRegistryText. Its binary payload
 * is the encoded text as UTF-16LE ending in a zero unit. ReadEncodedValue undoes each layer and
 * gives "" for missing or oversized values. LoadLastLogin restores the session account and makes
 * sure a user setting exists. Only when auto-login is on does it look up the password and set
 * g_bAutoLogin.
 */
#include "settings/stored_account.h"

#include <cerrno>

#include "base/base64.h"
#include "base/encoding.h"
#include "settings/registry_file.h"
#include "settings/session_account.h"
#include "settings/user_setting.h"

namespace {

// 2600 bytes is 1300 UTF-16 units including the closing zero. Larger stored values read as "".
constexpr std::size_t kMaxEncodedValueBytes = 2600;

std::string SectionKey(std::string_view section) {
    return std::string(kLocalKey) + EncodeRegistryText(section);
}

// Writes each UTF-16 unit low byte first, then two zero bytes; "ab" becomes 61 00 62 00 00 00.
std::string Utf16LeWithZero(std::string_view utf8) {
    std::string bytes;
    for (char16_t c : wexo::Utf8ToUtf16(utf8)) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    bytes.append(2, '\0');
    return bytes;
}

// Stops at the first zero unit or the end of the bytes; a trailing odd byte is ignored.
std::string Utf16LeUpToZero(std::string_view bytes) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto c = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8));
        if (c == u'\0') break;
        text += c;
    }
    return wexo::Utf16ToUtf8(text);
}

}  // namespace

std::string EncodeRegistryText(std::string_view text) {
    return wexo::Base64Encode(text, true);
}

std::string DecodeRegistryText(std::string_view text) {
    std::string bytes = wexo::Base64Decode(text);
    // Decoded bytes that are valid UTF-8 are returned as they are; any other bytes go through the
    // UTF-16 round trip instead of being returned raw.
    if (wexo::IsValidUtf8(bytes)) return bytes;
    return wexo::Utf16ToUtf8(wexo::Utf8ToUtf16(bytes));
}

WxResult WriteEncodedValue(std::string_view section, std::string_view name,
                           std::string_view value) {
    const wexo::RegistryValue data{wexo::RegistryType::Binary,
                                   Utf16LeWithZero(EncodeRegistryText(value))};
    return wexo::RegistryFile::Default().WriteValue(SectionKey(section), EncodeRegistryText(name),
                                                    data);
}

std::string ReadEncodedValue(std::string_view name, std::string_view section) {
    const std::optional<wexo::RegistryValue> value =
        wexo::RegistryFile::Default().ReadValue(SectionKey(section), EncodeRegistryText(name));
    if (!value || value->data.size() > kMaxEncodedValueBytes) return {};
    return DecodeRegistryText(Utf16LeUpToZero(value->data));
}

WxResult StoreLastLogin(std::string_view account) {
    return WriteEncodedValue("global", "lastLogin", account);
}

wexo::SecretStatus StorePassword(std::string_view password) {
    const std::string account = GetSessionAccount();
    if (account.empty()) {
        return {WX_E_SECRET_NO_ACCOUNT,
                "Wexo cannot save the password for auto-login: no account is logged in."};
    }
    wexo::SecretStore& store = wexo::ActiveSecretStore();
    // An empty password removes the stored one rather than storing "".
    if (password.empty()) return store.Remove(account);
    return store.Store(account, std::string(password));
}

wexo::SecretStatus LoadLastLogin() {
    const std::string account = ReadEncodedValue("lastLogin", "global");
    if (account.empty()) return {};
    SetSessionAccount(account);

    UserSetting setting;
    // When no record can be loaded, defaults are saved and read back. If the read-back fails,
    // setting keeps the default record, because a failed load leaves it untouched.
    if (!LoadUserSetting(setting)) {
        setting = UserSetting{};
        SaveUserSetting(setting);
        LoadUserSetting(setting);
    }
    // Only auto-login needs the password: without it the keyring is not
    // asked (and cannot prompt to be unlocked).
    std::string password;
    wexo::SecretStatus status;
    if (setting.bAutoLogin != 0) status = wexo::ActiveSecretStore().Lookup(account, password);
    // g_bAutoLogin becomes 1 only when auto-login is on and a non-empty password was found. A
    // lookup failure leaves it 0, and the status is returned.
    if (!password.empty() && setting.bAutoLogin != 0) {
        g_bAutoLogin = 1;
        SetSessionPassword(password);
    } else {
        g_bAutoLogin = 0;
    }
    return status;
}

WxResult DeleteProductKey() {
    const WxResult result = wexo::RegistryFile::Default().DeleteKey(kProductKey);
    // A product key that is already gone counts as success.
    return result == ENOENT ? WX_OK : result;
}

wexo::SecretStatus ForgetStoredPasswords() {
    return wexo::ActiveSecretStore().RemoveAll();
}
