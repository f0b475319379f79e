#pragma once

#include <string>

#include "server/result.h"

namespace wexo::server {

// The Ed25519 key pair that signs release manifests. Both files hold one line
// of Base64: the secret key file the 64-byte libsodium secret key (mode
// 0600), the public key file "<secret key file>.pub" the 32-byte public key,
// which is what clients are given as their update key.
struct ReleaseKeyFiles {
    std::string sSecretFile;
    std::string sPublicFile;
    std::string sPublicKey;  // Base64
};

// Makes a new pair. Refuses to replace an existing secret key file: a lost
// key cannot sign updates for the clients that trust it.
Result<ReleaseKeyFiles> MakeReleaseKey(const std::string& secretFile);

// The 64 bytes of a secret key file.
Result<std::string> ReadReleaseSecretKey(const std::string& secretFile);

// Base64 of the 64-byte detached Ed25519 signature of `message`.
std::string SignWithReleaseKey(const std::string& secretKey, const std::string& message);

// Base64 of the public half of a secret key.
std::string ReleasePublicKey(const std::string& secretKey);

}  // namespace wexo::server
