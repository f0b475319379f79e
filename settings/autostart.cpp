/*
 * Builds, writes or removes the desktop autostart entry that starts the program hidden at login.
 * SetAutoStart takes the entry path under the config folder and the running executable's folder,
 * then writes the entry text, whose Exec argument QuoteExecArgument escapes.
 */
#include "settings/autostart.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "config_files.h"

namespace wexo {

std::string AutostartEntryPath() {
    return ConfigHome() + "/autostart/wexo.desktop";
}

std::string ModuleFolder() {
    // This is computed once per process; if /proc/self/exe cannot be read, the folder stays empty
    // from then on.
    static const std::string s_folder = [] {
        std::error_code ec;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::string() : exe.parent_path().string();
    }();
    return s_folder;
}

std::string QuoteExecArgument(std::string_view argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // The value as a whole is a string, with its own escapes applied first
    // by the reader.
    std::string out;
    // Second layer, the string escapes: every backslash doubles again, so a\b becomes "a\\b" and
    // then "a\\\\b".
    for (char c : quoted) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

std::string AutostartEntryText(std::string_view program) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Wexo\n"
           "Comment=Collect and organise your to-dos\n"
           "Exec=" +
           QuoteExecArgument(program) +
           " --hidden\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace wexo

bool SetAutoStart(bool on) {
    const std::string path = wexo::AutostartEntryPath();
    // Switching off succeeds when the entry is gone, whether it was unlinked now or was already
    // missing.
    if (!on) return unlink(path.c_str()) == 0 || errno == ENOENT;
    if (wexo::MakeDirs(std::filesystem::path(path).parent_path().string(), 0700) != 0) return false;
    const std::string folder = wexo::ModuleFolder();
    // When the folder is unknown, the entry names a bare "wexo".
    const std::string program = folder.empty() ? "wexo" : folder + "/wexo";
    return wexo::WriteFileAtomically(path, wexo::AutostartEntryText(program), 0644) == 0;
}
