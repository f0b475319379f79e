#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wexo {

// Standard Base64 (RFC 4648 alphabet) with "=" fill, no line breaks.
std::string Base64Encode(std::string_view bytes);

// Decodes standard Base64. Whitespace is skipped; anything else outside the
// alphabet, or a wrong length, gives nullopt.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace wexo
