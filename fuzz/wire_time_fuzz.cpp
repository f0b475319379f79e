// Wire times: any text reads as a time or as 0, and every time a record may
// hold is written and read back to the same moment.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "store/record_limits.h"
#include "wire/wire_time.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A zone with a half hour and daylight saving exercises the writer most.
    setenv("TZ", "America/St_Johns", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const wexo::UnixTime t = wexo::ParseWireTime(FuzzText(data, size));
    if (t != 0 && wexo::IsCarriedTime(t)) {
        Json::Value written = wexo::FormatWireTime(t);
        WEXO_FUZZ_CHECK(written.isString());
        WEXO_FUZZ_CHECK(wexo::ParseWireTime(written) == t);
    }
    return 0;
}
