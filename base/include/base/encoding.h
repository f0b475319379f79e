#pragma once

#include <string>
#include <string_view>

namespace wexo {

// Record text is UTF-8 in narrow strings; UTF-16 is used where a format or a
// window asks for it. Invalid input becomes U+FFFD, never a failure.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

bool IsValidUtf8(std::string_view text);

// Converts text in a legacy code page ("GBK", "BIG5", "CP1252", any name
// iconv knows) to UTF-8. Bytes that are not valid in the code page become
// U+FFFD. An unknown code page leaves the text as it is.
std::string LegacyToUtf8(std::string_view text, const char* codePage);

// The reverse, for writing files older versions read. Characters the code
// page lacks become "?".
std::string Utf8ToLegacy(std::string_view utf8, const char* codePage);

}  // namespace wexo
