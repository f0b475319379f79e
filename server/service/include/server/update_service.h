#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "server/result.h"

namespace wexo::server {

struct Release {
    std::string sVersion;   // "1.2.0"
    std::string sFileName;  // "wexo-1.2.0" or "wexo-1.2.0.exe"
};

// Compares dotted version numbers part by part ("0.10.0" > "0.9.1"; a missing
// part counts as 0). nullopt when either is not such a number.
std::optional<int> CompareVersions(std::string_view a, std::string_view b);

// A release file's version: "wexo-<version>" with an optional extension.
std::optional<std::string> ReleaseVersion(std::string_view fileName);

// The releases folder: one file per version, named "wexo-<version>[.ext]".
// It is read on every question, so a new release needs no restart.
class UpdateService {
public:
    explicit UpdateService(std::string releasesDir) : m_dir(std::move(releasesDir)) {}

    // The newest release above `version`; nullopt when `version` is current.
    // kInvalid when `version` is not a version number.
    Result<std::optional<Release>> NewerThan(std::string_view version) const;

    // The path of a release file that may be served, or kNotFound.
    Result<std::string> ReleaseFile(std::string_view fileName) const;

private:
    std::string m_dir;
};

}  // namespace wexo::server
