// Base64: any text decodes, and what is encoded decodes to itself, with or
// without line breaks.
#include "base/base64.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes = FuzzText(data, size);
    wexo::Base64Decode(bytes);
    WEXO_FUZZ_CHECK(wexo::Base64Decode(wexo::Base64Encode(bytes)) == bytes);
    WEXO_FUZZ_CHECK(wexo::Base64Decode(wexo::Base64Encode(bytes, true)) == bytes);
    return 0;
}
