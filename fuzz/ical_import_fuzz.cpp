// iCalendar import: any text is read as tasks or refused with the line and
// reason of its fault; a refused file yields no task.
#include "fuzz_support.h"
#include "ical/ics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(FuzzText(data, size));
    std::vector<wexo::IcsTask> tasks;
    wexo::IcsNote fault;
    std::vector<wexo::IcsNote> notes;
    if (!wexo::IcsToTasks(text, tasks, fault, notes)) {
        WEXO_FUZZ_CHECK(!fault.sReason.empty());
        WEXO_FUZZ_CHECK(fault.nLine >= 0);
        return 0;
    }
    for (const wexo::IcsNote& note : notes) WEXO_FUZZ_CHECK(!note.sReason.empty());
    return 0;
}
