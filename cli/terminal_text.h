#pragma once

#include <string>
#include <string_view>

namespace wexo::cli {

// A text for the terminal: control characters (C0 but the tab, DEL, C1)
// and bytes that are not UTF-8 are written as escapes ("\x1b", "\u009b"),
// so a title from the service or a file cannot move the cursor, rename the
// window or ring the bell. Line breaks stay where a text may have lines.
std::string TerminalText(std::string_view text, bool keepLineBreaks = false);

}  // namespace wexo::cli
