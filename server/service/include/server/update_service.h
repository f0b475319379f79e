#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "server/result.h"
#include "wire/update_offer.h"

namespace wexo::server {

// One release as its signed manifest describes it.
struct Release {
    std::string sVersion;    // "1.2.0"
    std::string sFileName;   // "wexo-1.2.0" or "wexo-1.2.0.exe", in the releases folder
    std::string sUrl;        // where clients download it
    std::string sSha256;     // of the file, lower-case hex
    std::string sSignature;  // Base64 Ed25519 signature of the version, URL and digest
};

// Versions compare as the client compares them.
using wexo::CompareVersions;

// A release file's version: "wexo-<version>" with an optional extension.
std::optional<std::string> ReleaseVersion(std::string_view fileName);

// The manifest of a version: "wexo-<version>.manifest".
std::string ManifestName(std::string_view version);

// The releases folder: release files, each with the signed manifest that
// `wexo-server release add` wrote for it. Only releases with a manifest are
// offered or served. The folder is read on every question, so a new release
// needs no restart.
class UpdateService {
public:
    explicit UpdateService(std::string releasesDir) : m_dir(std::move(releasesDir)) {}

    // The newest release above `version`; nullopt when `version` is current.
    // kInvalid when `version` is not a version number.
    Result<std::optional<Release>> NewerThan(std::string_view version) const;

    // The path of a release file that may be served, or kNotFound.
    Result<std::string> ReleaseFile(std::string_view fileName) const;

    // Copies `sourceFile` into the folder as "wexo-<version>" (with the
    // source's extension, if it has one with a letter), and writes its
    // manifest signed with `secretKey`. The release is downloaded from
    // `urlBase` + "/" + its file name. kConflict when the version is
    // released already.
    Result<Release> AddRelease(const std::string& sourceFile, const std::string& version,
                               std::string_view urlBase, const std::string& secretKey) const;

private:
    std::optional<Release> ReadManifest(const std::string& path) const;

    std::string m_dir;
};

}  // namespace wexo::server
