#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "server/result.h"

namespace wexo::server {

// Argon2id work factors. The defaults are libsodium's "interactive" ones.
struct PasswordCost {
    unsigned long long nOps = 2;
    std::size_t nMemoryBytes = 64u << 20;
};

// An Argon2id hash string with its own salt and parameters.
Result<std::string> HashPassword(std::string_view password, const PasswordCost& cost);

// Checks against a hash string; its parameters come from the string itself.
bool VerifyPassword(const std::string& hash, std::string_view password);

}  // namespace wexo::server
