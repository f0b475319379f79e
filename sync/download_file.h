#pragma once

#include <cstddef>
#include <string>

namespace wexo {

// A download that only appears under its name once it is complete: the
// bytes go to a temporary file in the same folder, which Commit renames into
// place. Anything not committed is removed.
class DownloadFile {
public:
    DownloadFile(std::string folder, std::string name);
    ~DownloadFile();
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;

    bool Write(const char* data, std::size_t size);
    bool Commit();
    void Discard();

    // A plain file name: not empty, no "/", not "." or "..".
    static bool IsPlainName(const std::string& name);

private:
    bool Open();

    std::string m_folder;
    std::string m_name;
    std::string m_tempPath;
    int m_fd = -1;
};

}  // namespace wexo
