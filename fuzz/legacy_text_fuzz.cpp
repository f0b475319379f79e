// Text of old databases and files in a legacy code page, and UTF-8 of any
// quality: every conversion gives valid UTF-8.
#include "base/encoding.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const char* const kCodePages[] = {"GBK", "BIG5", "CP1252", "GB18030"};
    const char* codePage = kCodePages[data[0] % 4];
    const std::string_view text = FuzzText(data + 1, size - 1);
    WEXO_FUZZ_CHECK(wexo::IsValidUtf8(wexo::LegacyToUtf8(text, codePage)));
    wexo::Utf8ToLegacy(text, codePage);
    const std::string utf8 = wexo::Utf16ToUtf8(wexo::Utf8ToUtf16(text));
    WEXO_FUZZ_CHECK(wexo::IsValidUtf8(utf8));
    if (wexo::IsValidUtf8(text)) WEXO_FUZZ_CHECK(utf8 == text);
    return 0;
}
