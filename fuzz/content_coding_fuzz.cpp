// Compressed request bodies: whatever arrives as gzip, deflate or br decodes,
// is refused, or is cut at the limit, and never grows past it.
#include "content_coding.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const char* const kCodings[] = {"gzip", "deflate", "br", "identity"};
    constexpr std::size_t kLimit = 64 * 1024;
    std::string out;
    wexo::server::Decoded result = wexo::server::DecodeContent(
        kCodings[data[0] % 4], FuzzText(data + 1, size - 1), kLimit, &out);
    if (result == wexo::server::Decoded::kOk) WEXO_FUZZ_CHECK(out.size() <= kLimit);
    return 0;
}
