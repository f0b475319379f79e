/*
 * Makes, stores and uses the Ed25519 key pair that signs releases. MakeReleaseKey generates a pair
 * with libsodium and writes the Base64 secret key with mode 0600, then the public key beside it as
 * ".pub". ReadReleaseSecretKey reads the secret back and checks its length. SignWithReleaseKey and
 * ReleasePublicKey take those 64 bytes, and they return an empty string rather than an error, so
 * callers test for that.
 */
#include "server/release_keys.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/base64.h"

namespace wexo::server {

namespace {

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

Error Failed(const std::string& message) {
    return MakeError(ErrorCode::kInvalid, message);
}

// Creates the file with its final mode, so the secret is never readable by
// others, not even for a moment; O_EXCL keeps an existing key.
bool WriteNewFile(const std::string& path, const std::string& text, mode_t mode, std::string* why) {
    // O_EXCL makes open fail when the path exists, even when it appeared after a caller's own
    // check; the mode is applied only at creation.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // Any other failure, or a write of zero bytes, removes the partial file so that no
        // truncated key is left behind.
        if (n <= 0) {
            *why = std::strerror(errno);
            ::close(fd);
            ::unlink(path.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // The data is synced before success is reported, and a failing close also counts as failure.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        *why = std::strerror(errno);
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

}  // namespace

Result<ReleaseKeyFiles> MakeReleaseKey(const std::string& secretFile) {
    if (!SodiumReady()) return Failed("the crypto library cannot start");
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    ReleaseKeyFiles files{secretFile, secretFile + ".pub", {}};
    files.sPublicKey =
        Base64Encode(std::string_view(reinterpret_cast<const char*>(publicKey), sizeof publicKey));
    const std::string secretText =
        Base64Encode(std::string_view(reinterpret_cast<const char*>(secretKey), sizeof secretKey)) +
        "\n";
    // The raw key bytes are wiped as soon as their Base64 text exists.
    sodium_memzero(secretKey, sizeof secretKey);

    std::string why;
    // This check only gives a clear kConflict; WriteNewFile's O_EXCL still refuses a file that
    // appears after it.
    if (::access(secretFile.c_str(), F_OK) == 0)
        return MakeError(ErrorCode::kConflict,
                         "\"" + secretFile + "\" exists already; it is not replaced");
    if (!WriteNewFile(secretFile, secretText, 0600, &why))
        return Failed("cannot write \"" + secretFile + "\": " + why);
    ::unlink(files.sPublicFile.c_str());
    if (!WriteNewFile(files.sPublicFile, files.sPublicKey + "\n", 0644, &why))
        return Failed("cannot write \"" + files.sPublicFile + "\": " + why);
    return files;
}

Result<std::string> ReadReleaseSecretKey(const std::string& secretFile) {
    std::ifstream in(secretFile);
    if (!in) return Failed("cannot read the release key \"" + secretFile + "\"");
    std::ostringstream text;
    text << in.rdbuf();
    std::string key = Base64Decode(text.str());
    // Only the decoded length is checked: any text that does not decode to exactly 64 bytes is
    // refused.
    if (key.size() != crypto_sign_SECRETKEYBYTES)
        return Failed("\"" + secretFile + "\" is not a release key of wexo-server release keygen");
    return key;
}

std::string SignWithReleaseKey(const std::string& secretKey, const std::string& message) {
    // A library that cannot start, or a key of the wrong length, gives an empty string; AddRelease
    // reports that as an unusable key.
    if (!SodiumReady() || secretKey.size() != crypto_sign_SECRETKEYBYTES) return {};
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), reinterpret_cast<const unsigned char*>(secretKey.data()));
    return Base64Encode(
        std::string_view(reinterpret_cast<const char*>(signature), sizeof signature));
}

std::string ReleasePublicKey(const std::string& secretKey) {
    if (!SodiumReady() || secretKey.size() != crypto_sign_SECRETKEYBYTES) return {};
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    // The public key is taken from the 64-byte secret key, so the ".pub" text can be rebuilt from
    // the secret file alone.
    crypto_sign_ed25519_sk_to_pk(publicKey,
                                 reinterpret_cast<const unsigned char*>(secretKey.data()));
    return Base64Encode(
        std::string_view(reinterpret_cast<const char*>(publicKey), sizeof publicKey));
}

}  // namespace wexo::server
