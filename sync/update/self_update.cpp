/*
 * Checks the update server for a newer release, verifies its signed offer and, where the program
 * may replace itself, downloads and hashes the file beside the executable. A verified download is
 * recorded as pending and installed by InstallPendingUpdate as the program ends. A mutex guards
 * the last status and the pending record, and the g_bUpdatePending flag is set and cleared under
 * it together with that record. CheckForUpdate must therefore run before InstallPendingUpdate.
 */
#include "update/self_update.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <optional>

#include "base/base64.h"
#include "lang/language_table.h"
#include "sync/net_status.h"
#include "sync/query_text.h"
#include "sync/service_addresses.h"

namespace wexo {

namespace {

namespace fs = std::filesystem;

// Everything the final install needs. It keeps the digest so the file is hashed again just before
// the rename.
struct PendingUpdate {
    std::string sFile;
    std::string sExecutable;
    std::string sSha256;
};

// Guards g_lastStatus and g_pending, and every store to g_bUpdatePending in this file.
std::mutex g_updateMutex;
UpdateStatus g_lastStatus;
std::optional<PendingUpdate> g_pending;

// The function-local static makes sodium_init run once, and every later call reuses its result.
bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

const unsigned char* Bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// The file's SHA-256 in lower-case hex; "" when it cannot be read.
std::string FileSha256(const std::string& path) {
    // With O_NOFOLLOW a symlink at the path fails to open, so it yields "" and never the digest of
    // the file it points to.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return {};
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    unsigned char buffer[1 << 16];
    bool ok = true;
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried; any other error discards the digest, and 0
        // marks the end of the file.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        crypto_hash_sha256_update(&state, buffer, static_cast<unsigned long long>(n));
    }
    ::close(fd);
    if (!ok) return {};
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    // Holds 32 bytes as 64 lower-case hex characters plus the terminating NUL that sodium_bin2hex
    // writes.
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

// Only the first "%s" is replaced, and a text without one is returned as is. For example, "Version
// %s is ready" with "2.1" gives "Version 2.1 is ready".
std::string WithVersion(const char* text, const std::string& version) {
    std::string out = text;
    if (const std::size_t at = out.find("%s"); at != std::string::npos) out.replace(at, 2, version);
    return out;
}

// Records the status for LastUpdateStatus and hands it back, so callers can record and return in
// one step.
UpdateStatus Finish(UpdateStatus status) {
    std::lock_guard lock(g_updateMutex);
    g_lastStatus = status;
    return status;
}

// A download that did not pass goes, and nothing stays pending.
void DropDownload(const std::string& file) {
    ::unlink(file.c_str());
    std::lock_guard lock(g_updateMutex);
    g_pending.reset();
    g_bUpdatePending.store(0);
}

}  // namespace

// For kAvailable the message depends on why the program may not replace itself. kNone,
// kUnknownExecutable and kFolderNotWritable share the folder message.
std::string UpdateStatusText(const UpdateStatus& status) {
    switch (status.state) {
        case UpdateState::kNotChecked:
        case UpdateState::kUpToDate:
            return {};
        case UpdateState::kReady:
            return WithVersion(lpWxUpdateReady, status.sVersion);
        case UpdateState::kAvailable:
            switch (status.block) {
                case SelfUpdateBlock::kFlatpak:
                    return WithVersion(lpWxUpdateManualFlatpak, status.sVersion);
                case SelfUpdateBlock::kAppImage:
                    return WithVersion(lpWxUpdateManualAppImage, status.sVersion);
                case SelfUpdateBlock::kSystemFolder:
                    return WithVersion(lpWxUpdateManualSystem, status.sVersion);
                case SelfUpdateBlock::kNone:
                case SelfUpdateBlock::kUnknownExecutable:
                case SelfUpdateBlock::kFolderNotWritable:
                    return WithVersion(lpWxUpdateManualFolder, status.sVersion);
            }
            break;
        case UpdateState::kFailed:
        case UpdateState::kRefused:
            switch (status.code) {
                case WX_E_UPDATE_NO_SIGNATURE:
                    return lpWxUpdateNoSignature;
                case WX_E_UPDATE_BAD_SIGNATURE:
                    return lpWxUpdateBadSignature;
                case WX_E_UPDATE_BAD_DIGEST:
                    return lpWxUpdateBadDigest;
                case WX_E_UPDATE_NOT_NEWER:
                    return lpWxUpdateNotNewer;
                case WX_E_UPDATE_BAD_OFFER:
                case WX_E_BAD_JSON:
                    return lpWxUpdateBadOffer;
                case WX_E_UPDATE_BAD_KEY:
                    return lpWxUpdateBadKey;
                case WX_E_UPDATE_INSTALL:
                    return lpWxUpdateInstallFailed;
                default:
                    // An empty version means the failure came before any offer was read, so the
                    // check itself failed. Otherwise the download of that version failed.
                    return status.sVersion.empty()
                               ? std::string(lpWxUpdateCheckFailed)
                               : WithVersion(lpWxUpdateDownloadFailed, status.sVersion);
            }
    }
    // Reached when the block holds a value the inner switch does not list.
    return {};
}

WxResult VerifyUpdateOffer(const UpdateOffer& offer, std::string_view publicKey,
                           std::string_view runningVersion) {
    // Each step runs only after the ones before it pass. The version comparison comes last, so
    // WX_E_UPDATE_NOT_NEWER is reported only for an offer whose signature verified.
    if (offer.sSignature.empty()) return WX_E_UPDATE_NO_SIGNATURE;
    const std::string signedText = UpdateSignedText(offer.sVersion, offer.sUrl, offer.sSha256);
    // An empty signed text means the version, URL or digest was malformed.
    if (signedText.empty()) return WX_E_UPDATE_BAD_OFFER;
    const std::string key = Base64Decode(publicKey);
    // The key must decode to exactly crypto_sign_PUBLICKEYBYTES. A libsodium that fails to start
    // is also reported as a bad key.
    if (key.size() != crypto_sign_PUBLICKEYBYTES || !SodiumReady()) return WX_E_UPDATE_BAD_KEY;
    const std::string signature = Base64Decode(offer.sSignature);
    if (signature.size() != crypto_sign_BYTES ||
        crypto_sign_verify_detached(Bytes(signature), Bytes(signedText), signedText.size(),
                                    Bytes(key)) != 0)
        return WX_E_UPDATE_BAD_SIGNATURE;
    // A version that cannot be compared counts as 0, that is, not newer, so it is refused.
    if (CompareVersions(offer.sVersion, runningVersion).value_or(0) <= 0)
        return WX_E_UPDATE_NOT_NEWER;
    return WX_OK;
}

WxResult VerifyUpdateFile(const std::string& path, std::string_view sha256) {
    if (!SodiumReady()) return WX_E_UPDATE_BAD_DIGEST;
    const std::string actual = FileSha256(path);
    // An unreadable file gives "", which never matches, even when `sha256` is empty.
    return !actual.empty() && actual == sha256 ? WX_OK : WX_E_UPDATE_BAD_DIGEST;
}

WxResult InstallUpdateFile(const std::string& download, const std::string& executable,
                           std::string_view sha256) {
    if (VerifyUpdateFile(download, sha256) != WX_OK) {
        ::unlink(download.c_str());
        return WX_E_UPDATE_BAD_DIGEST;
    }
    // The mask 07777 copies the permission, setuid, setgid and sticky bits and leaves out the
    // file-type bits. The download lies in the executable's folder, so the rename stays within one
    // file system.
    struct stat current {};
    if (::stat(executable.c_str(), &current) != 0 ||
        ::chmod(download.c_str(), current.st_mode & 07777) != 0 ||
        ::rename(download.c_str(), executable.c_str()) != 0) {
        ::unlink(download.c_str());
        return WX_E_UPDATE_INSTALL;
    }
    return WX_OK;
}

WxResult CheckForUpdate(const HttpContext& context, const UpdateCheck& check) {
    const fs::path executable(check.place.sExecutable);
    // A copy of the context whose download folder is the executable's, so the offered file lands
    // beside it.
    HttpContext beside = context;
    beside.sDownloadDir = executable.parent_path().string();
    HttpClient http(std::move(beside));

    std::string body;
    // The version is query-escaped because it is appended after "v=".
    const std::string url = ServiceUrl(check.sUpdateServer, "/agent/windows/update?lang=en&v=") +
                            EscapeQueryText(check.sVersion);
    if (const WxResult code = MapHttpStatus(http.HttpGet(url, body))) {
        Finish({UpdateState::kFailed, code, SelfUpdateBlock::kNone, {}});
        return code;
    }
    UpdateOffer offer;
    if (!ReadUpdateOffer(body, offer)) {
        Finish({UpdateState::kFailed, WX_E_BAD_JSON, SelfUpdateBlock::kNone, {}});
        return WX_E_BAD_JSON;
    }
    // An offer without a URL means nothing newer exists.
    if (offer.sUrl.empty()) {
        Finish({UpdateState::kUpToDate, WX_OK, SelfUpdateBlock::kNone, {}});
        return WX_OK;
    }
    const std::string key = check.sPublicKey.empty() ? kBuiltinUpdateKey : check.sPublicKey;
    if (const WxResult refusal = VerifyUpdateOffer(offer, key, check.sVersion)) {
        Finish({UpdateState::kRefused, refusal, SelfUpdateBlock::kNone, offer.sVersion});
        return refusal;
    }
    // The block is tested only after verification, so a bad offer is reported as refused even
    // where self-replacement is blocked.
    if (const SelfUpdateBlock block = SelfUpdateBlocked(check.place);
        block != SelfUpdateBlock::kNone) {
        Finish({UpdateState::kAvailable, WX_OK, block, offer.sVersion});
        return WX_OK;
    }

    // For example, "/opt/wexo/wexo" downloads to "/opt/wexo/wexo.new".
    const std::string name = executable.filename().string() + ".new";
    const std::string file = (executable.parent_path() / name).string();
    if (const WxResult code = MapHttpStatus(http.HttpGet(offer.sUrl, body, name.c_str()))) {
        Finish({UpdateState::kFailed, code, SelfUpdateBlock::kNone, offer.sVersion});
        return code;
    }
    std::error_code ec;
    // A missing path or a non-regular file at the path counts as a failed write, and any pending
    // record is cleared.
    if (!fs::is_regular_file(file, ec)) {
        DropDownload(file);
        Finish({UpdateState::kFailed, WX_E_UPDATE_WRITE, SelfUpdateBlock::kNone, offer.sVersion});
        return WX_E_UPDATE_WRITE;
    }
    if (const WxResult refusal = VerifyUpdateFile(file, offer.sSha256)) {
        DropDownload(file);
        Finish({UpdateState::kRefused, refusal, SelfUpdateBlock::kNone, offer.sVersion});
        return refusal;
    }
    {
        // The record and the flag change together under the mutex, so InstallPendingUpdate sees
        // either both or neither.
        std::lock_guard lock(g_updateMutex);
        g_pending = PendingUpdate{file, check.place.sExecutable, offer.sSha256};
        g_bUpdatePending.store(1);
    }
    Finish({UpdateState::kReady, WX_OK, SelfUpdateBlock::kNone, offer.sVersion});
    return WX_OK;
}

UpdateStatus LastUpdateStatus() {
    std::lock_guard lock(g_updateMutex);
    return g_lastStatus;
}

// Takes the record and clears it under the lock, so a second call returns WX_S_UPDATE_NONE. The
// file work then runs without holding the lock.
WxResult InstallPendingUpdate() {
    std::optional<PendingUpdate> pending;
    {
        std::lock_guard lock(g_updateMutex);
        if (!g_bUpdatePending.load() || !g_pending) return WX_S_UPDATE_NONE;
        pending = std::move(g_pending);
        g_pending.reset();
        g_bUpdatePending.store(0);
    }
    const WxResult result =
        InstallUpdateFile(pending->sFile, pending->sExecutable, pending->sSha256);
    if (result != WX_OK) {
        // Starts from the last status so the offered version stays in the message. A bad digest
        // reads as refused; any other error reads as failed.
        UpdateStatus status = LastUpdateStatus();
        status.state =
            result == WX_E_UPDATE_BAD_DIGEST ? UpdateState::kRefused : UpdateState::kFailed;
        status.code = result;
        Finish(status);
    }
    return result;
}

}  // namespace wexo
