/*
 * Chooses the folder where the program keeps its data and guards that folder with an exclusive
 * lock file, so only one process uses it at a time. ResolveDataDir tries, in order: an explicit
 * override, WEXO_DATA_DIR, a usable "data" folder beside the executable when that is not under
 * /usr, then XDG_DATA_HOME or ~/.local/share, and finally the temp folder. Each of the last three
 * ends in wexo/data.
 */
#include "store/data_dir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace wexo {

namespace fs = std::filesystem;

namespace {

// A missing folder is created; it must then be a directory this process can write into and enter.
bool UsableDir(const fs::path& dir) {
    std::error_code ec;
    if (!fs::exists(dir, ec)) {
        if (!fs::create_directories(dir, ec) || ec) return false;
    }
    return fs::is_directory(dir, ec) && access(dir.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

// The path is normalized first, so "/usr/local/bin/../bin" counts as a system folder while "/usrx"
// does not.
bool IsSystemProgramFolder(const std::string& folder) {
    const std::string normal = fs::path(folder).lexically_normal().string();
    return normal == "/usr" || normal == "/usr/" || normal.starts_with("/usr/");
}

// The link is Linux-specific; the result is empty when it cannot be read.
std::string ExecutableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path().string();
}

std::string ResolveDataDir(const std::string& commandLineOverride) {
    if (!commandLineOverride.empty()) return commandLineOverride;
    if (const char* env = std::getenv("WEXO_DATA_DIR"); env && *env) return env;
    if (std::string exeDir = ExecutableDir(); !exeDir.empty() && !IsSystemProgramFolder(exeDir)) {
        fs::path portable = fs::path(exeDir) / "data";
        if (UsableDir(portable)) return portable.string();
    }
    fs::path base;
    // A relative XDG_DATA_HOME is ignored, as the XDG base-directory rules require.
    if (const char* xdg = std::getenv("XDG_DATA_HOME");
        xdg && *xdg && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = fs::path(home) / ".local" / "share";
    } else {
        base = fs::temp_directory_path();
    }
    return (base / "wexo" / "data").string();
}

}  // namespace wexo

namespace wexo {

DataDirLock::~DataDirLock() {
    Release();
}

void DataDirLock::Release() {
    if (m_fd >= 0) {
        ::close(m_fd);  // also drops the lock
        m_fd = -1;
    }
}

// Returns 0 once the lock is held, otherwise an errno value. When another process holds the lock,
// holder receives that process's text with trailing newlines and NULs removed.
int DataDirLock::Acquire(const std::string& dataDir, const std::string& program,
                         std::string* holder) {
    Release();
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    const std::string path = (fs::path(dataDir) / "wexo.lock").string();
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    // The lock is non-blocking, so a lock that is already held fails at once with EWOULDBLOCK.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (holder) {
            char buffer[256] = {};
            ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
            holder->assign(buffer, n > 0 ? static_cast<size_t>(n) : 0);
            while (!holder->empty() && (holder->back() == '\n' || holder->back() == '\0'))
                holder->pop_back();
        }
        ::close(fd);
        return err == EWOULDBLOCK ? EWOULDBLOCK : err;
    }
    const std::string text = program + " (pid " + std::to_string(::getpid()) + ")\n";
    // The file is emptied only after the lock is won, so a process that loses never wipes the
    // holder's text.
    if (::ftruncate(fd, 0) == 0) {
        ssize_t written = ::pwrite(fd, text.data(), text.size(), 0);
        (void)written;
    }
    m_fd = fd;
    return 0;
}

}  // namespace wexo
