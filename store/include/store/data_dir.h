#pragma once

#include <string>

namespace wexo {

// The folder that holds the database, in this order: the override (from
// --data-dir), WEXO_DATA_DIR, "data" beside the executable when it exists
// or can be created and written (portable use) and the executable is not
// the system's, $XDG_DATA_HOME/wexo/data (or ~/.local/share/wexo/data).
std::string ResolveDataDir(const std::string& commandLineOverride = {});

// Whether a folder holds programs of the system's packages (under /usr).
// Such a folder never receives data, not even when root could write there.
bool IsSystemProgramFolder(const std::string& folder);

// The folder of the running executable ("" when unknown).
std::string ExecutableDir();

}  // namespace wexo

namespace wexo {

// Exclusive use of a data folder by one process (the desktop client or one
// wexo-cli run), held until destruction or the process's end. The lock file
// "wexo.lock" in the folder carries the holder's pid and program name.
class DataDirLock {
public:
    DataDirLock() = default;
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;
    ~DataDirLock();

    // 0 when taken; EWOULDBLOCK when another process holds it (its
    // description goes to holder); another errno when the file cannot be used.
    int Acquire(const std::string& dataDir, const std::string& program,
                std::string* holder = nullptr);
    void Release();
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

}  // namespace wexo
