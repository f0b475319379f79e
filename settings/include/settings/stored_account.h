#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "settings/secret_store.h"

// The stored account. Key names, value names and values are kept as base64
// of their UTF-8 bytes, with a line break after every 80 characters: an
// encoding against casual reading, not a cipher.
std::string EncodeRegistryText(std::string_view text);
std::string DecodeRegistryText(std::string_view text);

// Stores enc(value) under the value name enc(name) in the key
// "Software\Fennlight\Wexo\Local\" + enc(section): the UTF-16LE text of the
// encoding with its terminating zero, as binary data.
WxResult WriteEncodedValue(std::string_view section, std::string_view name, std::string_view value);
// The decoded value, or empty when there is none (or it is over 2600 bytes).
// Name first, unlike the writer.
std::string ReadEncodedValue(std::string_view name, std::string_view section);

// The account of the last login: value "lastLogin" of section "global".
WxResult StoreLastLogin(std::string_view account);

// Keeps the password of g_strLastUser in the secret store (never in a file
// of ours). An empty password removes the stored one.
wexo::SecretStatus StorePassword(std::string_view password);

// The start-up probe: with a last login stored, makes it the session
// account, and with auto-login on and its password stored, sets
// g_bAutoLogin to 1 and the session password (else g_bAutoLogin to 0).
// Without a last login nothing changes. A secret store that cannot be asked
// means no auto-login; the status says why.
wexo::SecretStatus LoadLastLogin();

// For logout: removes "Software\Fennlight\Wexo" with everything below it
// (settings, stored accounts, window placement), and every password Wexo
// keeps in the secret store.
WxResult DeleteProductKey();
wexo::SecretStatus ForgetStoredPasswords();
