#pragma once

#include <string_view>

namespace wexo::server {

// The account names the login dialog accepts: a user name of letters,
// digits and "_", or an e-mail address (case ignored). The service also
// bounds their lengths, and a password's.
inline constexpr std::size_t kMaxUserNameLength = 32;
inline constexpr std::size_t kMaxEmailLength = 254;
inline constexpr std::size_t kMinPasswordLength = 8;
inline constexpr std::size_t kMaxPasswordLength = 1024;

bool IsValidUserName(std::string_view name);
bool IsValidEmail(std::string_view address);

}  // namespace wexo::server
