#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace wexo {

using FormatArg = std::variant<std::int64_t, std::string_view>;

// printf-style formatting of a text from the language table. The table can
// come from a file the user edits, so a placeholder is filled only when the
// argument in its place has the matching kind (%d, %i, %u for numbers, %s for
// texts); any other placeholder, or one beyond the arguments, is copied as it
// stands instead of reading a value that is not there.
std::string FormatText(std::string_view format, std::initializer_list<FormatArg> args);

}  // namespace wexo
