#pragma once

#include <string>

namespace wexo {

// The folder that holds the database, in this order: the override (from
// --data-dir), WEXO_DATA_DIR, "data" beside the executable when it exists
// or can be created and written (portable use), $XDG_DATA_HOME/wexo/data
// (or ~/.local/share/wexo/data).
std::string ResolveDataDir(const std::string& commandLineOverride = {});

// The folder of the running executable ("" when unknown).
std::string ExecutableDir();

}  // namespace wexo
