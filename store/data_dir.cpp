#include "store/data_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace wexo {

namespace fs = std::filesystem;

namespace {

bool UsableDir(const fs::path& dir) {
    std::error_code ec;
    if (!fs::exists(dir, ec)) {
        if (!fs::create_directories(dir, ec) || ec) return false;
    }
    return fs::is_directory(dir, ec) && access(dir.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

std::string ExecutableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path().string();
}

std::string ResolveDataDir(const std::string& commandLineOverride) {
    if (!commandLineOverride.empty()) return commandLineOverride;
    if (const char* env = std::getenv("WEXO_DATA_DIR"); env && *env) return env;
    if (std::string exeDir = ExecutableDir(); !exeDir.empty()) {
        fs::path portable = fs::path(exeDir) / "data";
        if (UsableDir(portable)) return portable.string();
    }
    fs::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = fs::path(home) / ".local" / "share";
    } else {
        base = fs::temp_directory_path();
    }
    return (base / "wexo" / "data").string();
}

}  // namespace wexo
