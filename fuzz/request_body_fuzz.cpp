// What devices and browsers post to the service: task, project and context
// bodies, and the sign-up form. The first byte picks the reader.
#include "fuzz_support.h"
#include "requests.h"
#include "server/request_bodies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view body = FuzzText(data + 1, size - 1);
    switch (data[0] % 4) {
        case 0: {
            auto task = wexo::server::ReadTaskBody(body);
            // The record never points into memory the reader freed.
            if (task) WEXO_FUZZ_CHECK(task->record.vReminders.empty());
            break;
        }
        case 1:
            wexo::server::ReadProjectBody(body);
            break;
        case 2:
            wexo::server::ReadContextBody(body);
            break;
        default:
            wexo::server::ParseForm(body);
    }
    return 0;
}
