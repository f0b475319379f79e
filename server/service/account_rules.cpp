/*
 * Checks user names and e-mail addresses for sign-up. A name must be 1 to kMaxUserNameLength bytes
 * of ASCII letters, digits and '_'. An address must be within kMaxEmailLength bytes and match a
 * case-insensitive pattern.
 */
#include "server/account_rules.h"

#include <regex>
#include <string>

namespace wexo::server {

bool IsValidUserName(std::string_view name) {
    if (name.empty() || name.size() > kMaxUserNameLength) return false;
    for (char c : name) {
        bool ok =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!ok) return false;
    }
    return true;
}

bool IsValidEmail(std::string_view address) {
    if (address.empty() || address.size() > kMaxEmailLength) return false;
    static const std::regex pattern(
        "^([-a-z0-9!#$%&'*+/=?^_`{|}~]+\\.)*[-a-z0-9!#$%&'*+/=?^_`{|}~]+@([-a-z0-9]+\\.)+"
        "[a-z][a-z][a-z]*$",
        std::regex::ECMAScript | std::regex::icase);
    return std::regex_match(std::string(address), pattern);
}

}  // namespace wexo::server
