#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <json/value.h>

namespace wexo {

// The answer to the update check: {"update_url": URL, "version": VERSION,
// "sha256": DIGEST, "signature": SIGNATURE}. An empty "update_url" (or none)
// means there is nothing newer; the other members then do not matter.
struct UpdateOffer {
    std::string sUrl;        // where the new executable is downloaded from
    std::string sVersion;    // its version, "1.2.0"
    std::string sSha256;     // SHA-256 of the file, 64 lower-case hex digits
    std::string sSignature;  // Base64 of the 64-byte Ed25519 signature of UpdateSignedText

    bool operator==(const UpdateOffer&) const = default;
};

// The exact bytes the release key signs, four lines each ended by "\n":
//   "wexo-update-1", "version=" VERSION, "url=" URL, "sha256=" DIGEST
// Empty when a field could make the text ambiguous (see UpdateFieldsValid).
std::string UpdateSignedText(std::string_view version, std::string_view url,
                             std::string_view sha256);

// A version of dot-separated numbers, a URL of printable ASCII without spaces,
// and a digest of 64 lower-case hex digits.
bool UpdateFieldsValid(std::string_view version, std::string_view url, std::string_view sha256);

// Dot-separated decimal numbers: "1", "0.9.0", "0.10.2.1".
bool IsVersionNumber(std::string_view text);

// Compares dotted version numbers part by part ("0.10.0" > "0.9.1"; a missing
// part counts as 0): -1, 0 or 1. nullopt when either is not such a number.
std::optional<int> CompareVersions(std::string_view a, std::string_view b);

// The members as texts; a missing member or one of another type reads as "".
// False when the body is not a JSON object.
bool ReadUpdateOffer(std::string_view body, UpdateOffer& offer);

Json::Value UpdateOfferToJson(const UpdateOffer& offer);

}  // namespace wexo
