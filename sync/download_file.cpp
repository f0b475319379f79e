/*
 * Writes a download into a hidden temporary file next to its target and renames it into place only
 * after fsync and close succeed. Any failure, or destruction before a successful Commit, closes
 * and unlinks the temporary file.
 */
#include "download_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace wexo {

DownloadFile::DownloadFile(std::string folder, std::string name)
    : m_folder(std::move(folder)), m_name(std::move(name)) {}

DownloadFile::~DownloadFile() {
    Discard();
}

bool DownloadFile::IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool DownloadFile::Open() {
    if (m_fd >= 0) return true;
    // For name "a.txt" the file is "<folder>/.a.txt.part-" plus six characters that mkostemp
    // picks. Being in the same folder keeps the rename within one filesystem.
    std::string pattern = m_folder + "/." + m_name + ".part-XXXXXX";
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return false;
    m_fd = fd;
    m_tempPath = pattern;
    return true;
}

bool DownloadFile::Write(const char* data, std::size_t size) {
    if (!Open()) return false;
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool DownloadFile::Commit() {
    // A Commit with no Write before it still opens a file, so it publishes an empty file.
    if (!Open()) return false;
    const bool synced = ::fsync(m_fd) == 0;
    const bool closed = ::close(m_fd) == 0;
    // The descriptor is marked closed before any Discard, so it is not closed a second time.
    m_fd = -1;
    if (!synced || !closed ||
        std::rename(m_tempPath.c_str(), (m_folder + "/" + m_name).c_str()) != 0) {
        Discard();
        return false;
    }
    m_tempPath.clear();
    return true;
}

void DownloadFile::Discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

}  // namespace wexo
