#pragma once

#include <cstdint>

// Result codes: 0 is success, the high bit marks a failure. Other non-zero
// values are system error numbers (errno) passed through unchanged.
using WxResult = std::uint32_t;

inline constexpr WxResult WX_OK = 0;

inline constexpr WxResult WX_S_DB_FOUND = 0x2000006;
inline constexpr WxResult WX_S_DB_LEGACY = 0x2000007;

inline constexpr WxResult WX_E_DB_OPEN = 0x82000001;
inline constexpr WxResult WX_E_SQL_EXEC = 0x82000003;
inline constexpr WxResult WX_E_SQL_QUERY = 0x82000004;
inline constexpr WxResult WX_E_STORE_START = 0x82000005;
// The database file belongs to another program; it was left as it is.
inline constexpr WxResult WX_E_DB_FOREIGN = 0x82000006;

inline constexpr WxResult WX_E_NET_UNAUTHORIZED = 0x82000012;
inline constexpr WxResult WX_E_NET_FORBIDDEN = 0x82000013;
inline constexpr WxResult WX_E_NET_NOT_FOUND = 0x82000014;
inline constexpr WxResult WX_E_NET_STATUS_999 = 0x82000015;
inline constexpr WxResult WX_E_NET_STATUS_998 = 0x82000016;
inline constexpr WxResult WX_E_NET_FAILED = 0x82000017;
inline constexpr WxResult WX_E_NET_BAD_REQUEST = 0x82000018;
inline constexpr WxResult WX_E_BAD_JSON = 0x82000020;

// The self-update: an offer or a download that is refused, and the install.
inline constexpr WxResult WX_S_UPDATE_NONE = 0x2000040;            // nothing pending to install
inline constexpr WxResult WX_E_UPDATE_NO_SIGNATURE = 0x82000040;   // the offer carries none
inline constexpr WxResult WX_E_UPDATE_BAD_SIGNATURE = 0x82000041;  // not made by the update key
inline constexpr WxResult WX_E_UPDATE_BAD_DIGEST = 0x82000042;     // the file is not the signed one
inline constexpr WxResult WX_E_UPDATE_NOT_NEWER = 0x82000043;      // not above the running version
inline constexpr WxResult WX_E_UPDATE_BAD_OFFER = 0x82000044;      // a member missing or malformed
inline constexpr WxResult WX_E_UPDATE_BAD_KEY = 0x82000045;        // the update key setting
inline constexpr WxResult WX_E_UPDATE_WRITE = 0x82000046;          // no file beside the program
inline constexpr WxResult WX_E_UPDATE_INSTALL = 0x82000047;        // the executable not replaced

// The desktop's secret service, where stored passwords live.
inline constexpr WxResult WX_E_SECRET_UNAVAILABLE = 0x82000030;  // no session bus or no service
inline constexpr WxResult WX_E_SECRET_LOCKED = 0x82000031;       // keyring locked, unlock refused
inline constexpr WxResult WX_E_SECRET_FAILED = 0x82000032;
inline constexpr WxResult WX_E_SECRET_NO_ACCOUNT = 0x82000033;  // a password for no account

// The "not found" status of the task store's state operations.
inline constexpr WxResult WX_ERROR_NOT_FOUND = 1168;

inline constexpr bool WxFailed(WxResult r) {
    return (r & 0x80000000u) != 0;
}
