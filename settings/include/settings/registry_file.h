#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace wexo {

enum class RegistryType { Binary, String };

struct RegistryValue {
    RegistryType type = RegistryType::Binary;
    std::string data;  // the bytes of a binary value, the UTF-8 text of a string value

    bool operator==(const RegistryValue&) const = default;
};

// The per-user settings store that stands in for the registry: keys named by
// backslash-separated paths ("Software\Fennlight\Wexo\Local"), each holding
// named binary and string values, all kept in one file.
//
// Every call reads the file afresh, so other threads and processes see each
// other's changes at once. Every change rewrites the whole file atomically
// (temporary file, fsync, rename) under a lock on "<file>.lock", mode 0600.
// Names are compared exactly; empty parts of a key path are ignored.
//
// A missing file reads as empty. A damaged file is read for every line that
// can still be understood; the next change first keeps the original as
// "<file>.damaged" (and says so on stderr), so nothing is wiped unseen. A
// file that exists but cannot be read is never replaced.
class RegistryFile {
public:
    explicit RegistryFile(std::string path) : m_path(std::move(path)) {}

    // $XDG_CONFIG_HOME/wexo/registry, with ~/.config when XDG_CONFIG_HOME is
    // unset or not absolute. Resolved on each call.
    static RegistryFile Default();
    static std::string DefaultPath();

    const std::string& Path() const { return m_path; }

    bool KeyExists(std::string_view key) const;
    std::optional<RegistryValue> ReadValue(std::string_view key, std::string_view name) const;

    // Changes return WX_OK or the errno of what failed. Writing a value
    // creates its key and the keys above it.
    WxResult CreateKey(std::string_view key);
    WxResult WriteValue(std::string_view key, std::string_view name, const RegistryValue& value);
    // ENOENT when there was nothing to delete.
    WxResult DeleteValue(std::string_view key, std::string_view name);
    // Deletes the key with every key and value below it.
    WxResult DeleteKey(std::string_view key);

private:
    std::string m_path;
};

}  // namespace wexo
