#pragma once

#include <string>
#include <string_view>

namespace wexo {

// Standard Base64 (RFC 4648 alphabet) with "=" fill. With line breaks on,
// "\r\n" follows every 80 output characters of the full groups (also after
// the last one when it ends on a multiple of 80); the padded last group never
// gets one.
std::string Base64Encode(std::string_view bytes, bool lineBreaks = false);

// Reads every four alphabet characters as three bytes and skips everything
// outside the alphabet ("=", line breaks, any other). Three characters left
// at the end give two bytes, two give one; a single one is dropped.
std::string Base64Decode(std::string_view text);

}  // namespace wexo
