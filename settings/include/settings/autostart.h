#pragma once

#include <string>
#include <string_view>

// On: writes the autostart entry that starts the installed program ("wexo"
// beside the running executable, whatever this one is called) in the tray
// ("--hidden") when the user logs in. Off: removes it. True when the entry
// is written, removed, or was not there.
bool SetAutoStart(bool on);

namespace wexo {

// $XDG_CONFIG_HOME/autostart/wexo.desktop.
std::string AutostartEntryPath();

// The folder of the running executable, found once ("" when unknown).
std::string ModuleFolder();

// The desktop entry that starts the program in the tray.
std::string AutostartEntryText(std::string_view program);

// One argument of an Exec line, quoted and escaped as desktop entries want
// it (a literal backslash ends up as four in the file).
std::string QuoteExecArgument(std::string_view argument);

}  // namespace wexo
