// The language file "./lang/lang.ini": split into sections, and each text
// read in the code page of its section when the file is not UTF-8, as the
// table is loaded. (Loading itself publishes every text for good, so it is
// not run here for each input.)
#include "base/encoding.h"
#include "fuzz_support.h"
#include "lang/language_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text = FuzzText(data, size);
    const wexo::LanguageSections sections = wexo::ParseLanguageText(text);
    const bool utf8 = wexo::IsValidUtf8(text);
    for (const auto& [name, table] : sections) {
        const char* codePage = name == "Chs" ? "GBK" : name == "Cht" ? "BIG5" : "CP1252";
        for (const auto& [key, value] : table) {
            WEXO_FUZZ_CHECK(key.find('\n') == std::string::npos);
            if (!utf8) WEXO_FUZZ_CHECK(wexo::IsValidUtf8(wexo::LegacyToUtf8(value, codePage)));
        }
    }
    return 0;
}
