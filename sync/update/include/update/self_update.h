#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "sync/http_client.h"
#include "update/install_place.h"
#include "wire/update_offer.h"

namespace wexo {

// The public half of the project's release key (Base64 Ed25519): what the
// "UpdateKey" setting holds when it is not set.
inline constexpr const char* kBuiltinUpdateKey = "LYW8VSRmXcq4itzuqpJjQT081oypm/aBLj7tGtu5jlA=";

// What the last update check of this process found.
enum class UpdateState {
    kNotChecked,
    kUpToDate,
    kReady,      // downloaded and verified; replaces the program when it ends
    kAvailable,  // newer and signed, but the program may not replace itself here
    kFailed,     // the check or the download failed; nothing changed
    kRefused,    // the offer or the file did not pass the checks; nothing changed
};

struct UpdateStatus {
    UpdateState state = UpdateState::kNotChecked;
    WxResult code = WX_OK;                           // why it failed or was refused
    SelfUpdateBlock block = SelfUpdateBlock::kNone;  // why only kAvailable
    std::string sVersion;                            // the version offered

    bool operator==(const UpdateStatus&) const = default;
};

// The message for the user in the loaded language; "" for kNotChecked and
// kUpToDate.
std::string UpdateStatusText(const UpdateStatus& status);

// The checks, in this order: a signature is present; the version, URL and
// digest are well formed; the signature is the update key's over them
// (UpdateSignedText); the version is above the running one, so an old
// signed release cannot be offered again. `publicKey` is Base64.
WxResult VerifyUpdateOffer(const UpdateOffer& offer, std::string_view publicKey,
                           std::string_view runningVersion);

// WX_OK when the file's SHA-256 is `sha256` (lower-case hex), else
// WX_E_UPDATE_BAD_DIGEST (a missing file too).
WxResult VerifyUpdateFile(const std::string& path, std::string_view sha256);

// Replaces `executable` by `download` when the download's SHA-256 is still
// `sha256`: the download gets the executable's mode and is renamed over it,
// so the old file stays until the new one is in place. A download that
// fails the check is deleted.
WxResult InstallUpdateFile(const std::string& download, const std::string& executable,
                           std::string_view sha256);

struct UpdateCheck {
    std::string sUpdateServer;  // scheme, host and port of the update server
    std::string sVersion;       // of the running program
    std::string sPublicKey;     // Base64; empty: kBuiltinUpdateKey
    InstallPlace place;
};

// Once per session, on the sync worker: asks the update server whether a
// newer version exists ("/agent/windows/update?lang=en&v=" and the
// version). When the program may replace itself, downloads the offer beside
// its executable ("<name>.new") and verifies it; a verified download is
// installed by InstallPendingUpdate. Returns 0 when the check succeeded,
// whether or not anything was downloaded; otherwise the failure: the mapped
// status of the request, WX_E_BAD_JSON, or one of the WX_E_UPDATE_ refusals.
// What it found is LastUpdateStatus().
WxResult CheckForUpdate(const HttpContext& context, const UpdateCheck& check);

UpdateStatus LastUpdateStatus();

// The program calls this last, when nothing runs any more: replaces the
// executable by the verified download, checking its digest once more.
// WX_S_UPDATE_NONE when nothing is pending, WX_OK when replaced, else the
// failure (the program's file is then unchanged).
WxResult InstallPendingUpdate();

}  // namespace wexo
