#pragma once

#include <string>

namespace wexo {

// Where the running program is installed: what decides whether it may
// replace itself.
struct InstallPlace {
    std::string sExecutable;  // the program's file, full path; "" when unknown
    bool bFolderWritable = false;
    bool bFlatpak = false;   // "/.flatpak-info" exists or FLATPAK_ID is set
    bool bAppImage = false;  // APPIMAGE is set
};

// The running program's place, read afresh.
InstallPlace CurrentInstallPlace();

// Why the program must not replace itself there: the package system, the
// sandbox or the image owns the file, or it cannot be written.
enum class SelfUpdateBlock {
    kNone,
    kUnknownExecutable,
    kFlatpak,
    kAppImage,
    kSystemFolder,  // under /usr
    kFolderNotWritable,
};

SelfUpdateBlock SelfUpdateBlocked(const InstallPlace& place);

}  // namespace wexo
