/*
 * Hashes and checks passwords as libsodium Argon2id strings, starting the library once first; each
 * hash string carries its own salt and cost, so checking needs no PasswordCost.
 */
#include "server/password_hash.h"

#include <sodium.h>

namespace wexo::server {

namespace {

bool SodiumReady() {
    // The function-local static runs sodium_init only on the first call, and that first
    // initialisation is thread-safe in C++.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

Result<std::string> HashPassword(std::string_view password, const PasswordCost& cost) {
    if (!SodiumReady()) return MakeError(ErrorCode::kStorage, "libsodium could not start");
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), cost.nOps, cost.nMemoryBytes,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        return MakeError(ErrorCode::kStorage, "out of memory while hashing a password");
    }
    return std::string(out);
}

bool VerifyPassword(const std::string& hash, std::string_view password) {
    if (!SodiumReady()) return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace wexo::server
