#include "server/update_service.h"

#include <charconv>
#include <filesystem>
#include <vector>

namespace wexo::server {

namespace {

std::optional<std::vector<unsigned long>> VersionParts(std::string_view text) {
    if (text.empty() || text.size() > 64) return std::nullopt;
    std::vector<unsigned long> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = text.find('.', start);
        std::string_view part =
            text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
        unsigned long value = 0;
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || ec != std::errc() || end != part.data() + part.size())
            return std::nullopt;
        parts.push_back(value);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts;
}

}  // namespace

std::optional<int> CompareVersions(std::string_view a, std::string_view b) {
    auto pa = VersionParts(a);
    auto pb = VersionParts(b);
    if (!pa || !pb) return std::nullopt;
    std::size_t n = std::max(pa->size(), pb->size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned long x = i < pa->size() ? (*pa)[i] : 0;
        unsigned long y = i < pb->size() ? (*pb)[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

std::optional<std::string> ReleaseVersion(std::string_view name) {
    constexpr std::string_view prefix = "wexo-";
    if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
    std::string_view rest = name.substr(prefix.size());
    // The version is the longest leading run of digits and dots that parses;
    // what follows must be an extension (".exe") or nothing.
    std::size_t end = 0;
    while (end < rest.size() && ((rest[end] >= '0' && rest[end] <= '9') || rest[end] == '.')) ++end;
    std::string_view version = rest.substr(0, end);
    std::string_view extension;
    while (!version.empty() && version.back() == '.') version.remove_suffix(1);
    extension = rest.substr(version.size());
    if (!VersionParts(version)) return std::nullopt;
    if (!extension.empty()) {
        if (extension.front() != '.' || extension.size() == 1) return std::nullopt;
        for (char c : extension.substr(1)) {
            bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            if (!ok) return std::nullopt;
        }
    }
    return std::string(version);
}

Result<std::optional<Release>> UpdateService::NewerThan(std::string_view version) const {
    if (!VersionParts(version)) return MakeError(ErrorCode::kInvalid, "not a version number");
    std::optional<Release> newest;
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(m_dir, ec)) {
        if (!item.is_regular_file(ec)) continue;
        std::string name = item.path().filename().string();
        auto releaseVersion = ReleaseVersion(name);
        if (!releaseVersion) continue;
        if (CompareVersions(*releaseVersion, version).value_or(0) <= 0) continue;
        if (!newest || CompareVersions(*releaseVersion, newest->sVersion).value_or(0) > 0)
            newest = Release{*releaseVersion, name};
    }
    return newest;
}

Result<std::string> UpdateService::ReleaseFile(std::string_view fileName) const {
    // Only names of the release pattern, which hold no "/" and no "..".
    if (!ReleaseVersion(fileName) || m_dir.empty())
        return MakeError(ErrorCode::kNotFound, "no such release");
    std::filesystem::path path = std::filesystem::path(m_dir) / std::string(fileName);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return MakeError(ErrorCode::kNotFound, "no such release");
    return path.string();
}

}  // namespace wexo::server
