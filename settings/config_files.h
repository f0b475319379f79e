#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace wexo {

// $XDG_CONFIG_HOME when set and absolute, else ~/.config.
std::string ConfigHome();

// Reads the whole file into content. Returns 0 or the errno of the failure
// (ENOENT when missing, EFBIG when longer than limit).
int ReadWholeFile(const std::string& path, std::string& content, std::size_t limit);

// Creates the folder and its missing parents, each with the mode (folders
// that exist keep theirs). Returns 0 or an errno.
int MakeDirs(const std::string& path, mode_t mode);

// Replaces the file in one step: a temporary file beside it with the mode,
// fsync, rename over the old one, fsync of the folder. Returns 0 or an errno.
int WriteFileAtomically(const std::string& path, std::string_view content, mode_t mode);

}  // namespace wexo
