#pragma once

#include <string>
#include <string_view>

namespace wexo {

// Escapes a value for a URL query: ASCII letters, digits and "-_.*" stay, a
// blank becomes "+", every other byte of the UTF-8 text becomes "%XX"
// (upper-case hex). "2011-03-04 09:05:00 +0800" gives
// "2011-03-04+09%3A05%3A00+%2B0800".
std::string EscapeQueryText(std::string_view utf8);

}  // namespace wexo
