// The settings file: any text reads (perhaps as damaged), and what is read
// is written and read back the same.
#include "fuzz_support.h"
#include "registry_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const wexo::ParsedRegistry parsed = wexo::ParseRegistry(FuzzText(data, size));
    const wexo::ParsedRegistry again = wexo::ParseRegistry(wexo::FormatRegistry(parsed.tree));
    WEXO_FUZZ_CHECK(!again.bDamaged);
    WEXO_FUZZ_CHECK(again.tree == parsed.tree);
    return 0;
}
