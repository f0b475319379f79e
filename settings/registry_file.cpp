/*
 * Reads and changes a settings file in the text format of registry_format, one RegistryFile per
 * path. Reads load and parse the whole file each time without a lock. A missing, unreadable or
 * oversized file reads as an empty tree. Every change goes through ChangeFile: a process-wide
 * mutex and an flock on "<path>.lock" order the writers. The file is then reloaded and changed in
 * memory, a damaged file is first kept as "<path>.damaged", and the whole tree is written back
 * through WriteFileAtomically. Errors come back as errno values cast to WxResult.
 */
#include "settings/registry_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "config_files.h"
#include "registry_format.h"

namespace wexo {

namespace {

// The cap is 4 << 20 = 4,194,304 bytes. Load treats EFBIG from ReadWholeFile as a damaged file
// with an empty tree, so the next change replaces it after keeping a copy.
constexpr std::size_t kMaxFileSize = 4u << 20;

// raw holds the bytes that were read, so KeepDamagedCopy can write them out when linking fails.
struct LoadedFile {
    RegistryTree tree;
    std::string raw;
    bool bDamaged = false;
    int error = 0;  // the file exists but could not be read
};

// A missing file gives an empty, undamaged tree. Any other read error is stored in error, and
// ChangeFile then returns without writing, so an unreadable file is not replaced.
LoadedFile Load(const std::string& path) {
    LoadedFile file;
    const int error = ReadWholeFile(path, file.raw, kMaxFileSize);
    if (error == ENOENT) return file;
    if (error == EFBIG) {
        file.bDamaged = true;
        return file;
    }
    if (error) {
        file.error = error;
        return file;
    }
    ParsedRegistry parsed = ParseRegistry(file.raw);
    file.tree = std::move(parsed.tree);
    file.bDamaged = parsed.bDamaged;
    return file;
}

// Deletes any older copy, then hard-links the current file to "<path>.damaged" so the original
// bytes survive the rewrite. If linking fails, it writes the bytes that were read instead. When
// none were read, as in the oversized case, it returns the link errno and ChangeFile stops.
int KeepDamagedCopy(const std::string& path, const LoadedFile& file) {
    const std::string copy = path + ".damaged";
    unlink(copy.c_str());
    if (link(path.c_str(), copy.c_str()) != 0) {
        if (file.raw.empty()) return errno;
        if (int error = WriteFileAtomically(copy, file.raw, 0600)) return error;
    }
    std::fprintf(stderr,
                 "wexo: the settings file %s was damaged; what could be read is kept, and the "
                 "original is saved as %s\n",
                 path.c_str(), copy.c_str());
    return 0;
}

// Opens the lock file (creating it with mode 0600) and takes an exclusive flock, retrying when
// interrupted by a signal. The lock is released when the destructor closes the descriptor. Error()
// holds the errno of the failing open or flock, or 0.
class FileLock {
public:
    explicit FileLock(const std::string& path)
        : m_fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (m_fd < 0) {
            m_error = errno;
            return;
        }
        while (flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                m_error = errno;
                return;
            }
        }
    }
    ~FileLock() {
        if (m_fd >= 0) close(m_fd);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    int Error() const { return m_error; }

private:
    int m_fd;
    int m_error = 0;
};

// Read, change and write back under the lock; a change that returns an
// error leaves the file as it was.
std::mutex g_csWriters;

template <class Change>
WxResult ChangeFile(const std::string& path, Change&& change) {
    // The mutex orders threads of this process; the flock orders processes that use the same lock
    // file.
    std::lock_guard<std::mutex> guard(g_csWriters);
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare file name has an empty parent, so no folder is made.
    if (!folder.empty()) {
        if (int error = MakeDirs(folder, 0700)) return static_cast<WxResult>(error);
    }
    FileLock lock(path + ".lock");
    if (lock.Error()) return static_cast<WxResult>(lock.Error());
    LoadedFile file = Load(path);
    if (file.error) return static_cast<WxResult>(file.error);
    // The change sees the file as it is under the lock, including writes that other processes
    // finished earlier. Returning a non-OK result stops before anything is written.
    if (WxResult result = change(file.tree); result != WX_OK) return result;
    // The damaged copy is made only after the change succeeds, just before the rewrite drops the
    // lines that could not be read.
    if (file.bDamaged) {
        if (int error = KeepDamagedCopy(path, file)) return static_cast<WxResult>(error);
    }
    return static_cast<WxResult>(WriteFileAtomically(path, FormatRegistry(file.tree), 0600));
}

}  // namespace

// Each call makes a new object for ConfigHome() + "/wexo/registry".
RegistryFile RegistryFile::Default() {
    return RegistryFile(DefaultPath());
}

std::string RegistryFile::DefaultPath() {
    return ConfigHome() + "/wexo/registry";
}

// A key that normalises to "" is never reported. Parent keys count, because AddKeyWithParents
// stores them as entries of their own.
bool RegistryFile::KeyExists(std::string_view key) const {
    const std::string path = NormalizeKeyPath(key);
    if (path.empty()) return false;
    return Load(m_path).tree.count(path) != 0;
}

// Returns a copy of the stored value, or nullopt when the key or the name is absent, including
// when the file is missing.
std::optional<RegistryValue> RegistryFile::ReadValue(std::string_view key,
                                                     std::string_view name) const {
    const LoadedFile file = Load(m_path);
    const auto k = file.tree.find(NormalizeKeyPath(key));
    if (k == file.tree.end()) return std::nullopt;
    const auto v = k->second.find(std::string(name));
    if (v == k->second.end()) return std::nullopt;
    return v->second;
}

// The file is rewritten even when the key and its parents already exist.
WxResult RegistryFile::CreateKey(std::string_view key) {
    const std::string path = NormalizeKeyPath(key);
    if (path.empty()) return EINVAL;
    return ChangeFile(m_path, [&](RegistryTree& tree) -> WxResult {
        AddKeyWithParents(tree, path);
        return WX_OK;
    });
}

WxResult RegistryFile::WriteValue(std::string_view key, std::string_view name,
                                  const RegistryValue& value) {
    const std::string path = NormalizeKeyPath(key);
    if (path.empty()) return EINVAL;
    return ChangeFile(m_path, [&](RegistryTree& tree) -> WxResult {
        AddKeyWithParents(tree, path);
        // An existing value of that name is replaced, its type included.
        tree[path][std::string(name)] = value;
        return WX_OK;
    });
}

WxResult RegistryFile::DeleteValue(std::string_view key, std::string_view name) {
    const std::string path = NormalizeKeyPath(key);
    // Missing key or name gives ENOENT, and the file is then left as it was.
    return ChangeFile(m_path, [&](RegistryTree& tree) -> WxResult {
        const auto k = tree.find(path);
        if (k == tree.end() || k->second.erase(std::string(name)) == 0) return ENOENT;
        return WX_OK;
    });
}

// Removes the key and every key below it. The trailing backslash in below keeps "a\bc" from
// counting as under "a\b". Because the map is sorted, all keys starting with "a\b\" follow
// lower_bound together. Example: deleting "a\b" erases "a\b" and "a\b\c" but keeps "a" and "a\bc".
// ENOENT when nothing matched.
WxResult RegistryFile::DeleteKey(std::string_view key) {
    const std::string path = NormalizeKeyPath(key);
    if (path.empty()) return EINVAL;
    return ChangeFile(m_path, [&](RegistryTree& tree) -> WxResult {
        const std::string below = path + '\\';
        std::size_t erased = tree.erase(path);
        for (auto it = tree.lower_bound(below);
             it != tree.end() && it->first.compare(0, below.size(), below) == 0;) {
            it = tree.erase(it);
            ++erased;
        }
        return erased ? WX_OK : ENOENT;
    });
}

}  // namespace wexo
