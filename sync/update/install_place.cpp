#include "update/install_place.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace wexo {

namespace {

bool EnvironmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The path of the running program's file. After the file was replaced while
// the program runs, the link names the old one as "<path> (deleted)"; the
// path is still where the program lives.
std::string ExecutablePath() {
    std::error_code ec;
    std::string path = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec) return {};
    constexpr std::string_view deleted = " (deleted)";
    if (path.size() > deleted.size() && path.ends_with(deleted))
        path.resize(path.size() - deleted.size());
    return path;
}

}  // namespace

InstallPlace CurrentInstallPlace() {
    InstallPlace place;
    place.sExecutable = ExecutablePath();
    if (!place.sExecutable.empty()) {
        const std::string folder = std::filesystem::path(place.sExecutable).parent_path().string();
        place.bFolderWritable = ::access(folder.c_str(), W_OK | X_OK) == 0;
    }
    place.bFlatpak = ::access("/.flatpak-info", F_OK) == 0 || EnvironmentSet("FLATPAK_ID");
    place.bAppImage = EnvironmentSet("APPIMAGE");
    return place;
}

SelfUpdateBlock SelfUpdateBlocked(const InstallPlace& place) {
    if (place.sExecutable.empty() || place.sExecutable.front() != '/')
        return SelfUpdateBlock::kUnknownExecutable;
    if (place.bFlatpak) return SelfUpdateBlock::kFlatpak;
    if (place.bAppImage) return SelfUpdateBlock::kAppImage;
    const std::string normal = std::filesystem::path(place.sExecutable).lexically_normal().string();
    if (normal.starts_with("/usr/")) return SelfUpdateBlock::kSystemFolder;
    if (!place.bFolderWritable) return SelfUpdateBlock::kFolderNotWritable;
    return SelfUpdateBlock::kNone;
}

}  // namespace wexo
