/*
 * Small POSIX file helpers: locating the config folder, reading a file under a size cap, creating
 * folder chains and replacing a file atomically. Each returns 0 or an errno. FileDescriptor closes
 * its descriptor on every exit path unless Release hands it back.
 */
#include "config_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace wexo {

namespace fs = std::filesystem;

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }
    int Release() {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

std::string HomeDir() {
    // HOME wins when it is non-empty, then the password database entry, then "/".
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_dir) {
        return result->pw_dir;
    }
    return "/";
}

int WriteAll(int fd, std::string_view content) {
    // write may accept only part of the data; the loop skips past what was written and retries
    // after EINTR.
    while (!content.empty()) {
        ssize_t n = write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

}  // namespace

std::string ConfigHome() {
    // A relative XDG_CONFIG_HOME is ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return xdg;
    return (fs::path(HomeDir()) / ".config").string();
}

int ReadWholeFile(const std::string& path, std::string& content, std::size_t limit) {
    content.clear();
    FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) return errno;
    char buffer[16384];
    for (;;) {
        ssize_t n = read(fd.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        // The cap is checked before appending and the content is cleared, so an oversized file
        // never leaves a partial copy.
        if (content.size() + static_cast<std::size_t>(n) > limit) {
            content.clear();
            return EFBIG;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
}

int MakeDirs(const std::string& path, mode_t mode) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    const fs::path parent = fs::path(path).parent_path();
    // The recursion stops at "/", whose parent is itself, and at a relative first part, whose
    // parent is empty.
    if (!parent.empty() && parent != fs::path(path)) {
        if (int e = MakeDirs(parent.string(), mode)) return e;
    }
    // EEXIST is accepted in case another process created the folder between stat and mkdir.
    if (mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return errno;
    return 0;
}

int WriteFileAtomically(const std::string& path, std::string_view content, mode_t mode) {
    std::string temp = path + ".XXXXXX";
    FileDescriptor fd(mkostemp(temp.data(), O_CLOEXEC));
    if (fd.Get() < 0) return errno;
    int error = 0;
    // mkostemp creates the file as 0600; the requested mode is set before the rename makes the
    // file visible.
    if (fchmod(fd.Get(), mode) != 0) error = errno;
    if (!error) error = WriteAll(fd.Get(), content);
    if (!error && fsync(fd.Get()) != 0) error = errno;
    // Closing through Release lets a failing close be reported and keeps the destructor from
    // closing the descriptor again.
    if (!error && close(fd.Release()) != 0) error = errno;
    if (!error && rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error) {
        unlink(temp.c_str());
        return error;
    }
    std::string folder = fs::path(path).parent_path().string();
    FileDescriptor dir(
        open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // This fsync makes the rename durable; its failure is ignored.
    if (dir.Get() >= 0) fsync(dir.Get());
    return 0;
}

}  // namespace wexo
