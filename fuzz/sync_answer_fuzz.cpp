// The answers a device reads from the service: the sync answer with every
// collection's entries, the settings answer and the update offer.
#include <json/value.h>

#include "fuzz_support.h"
#include "wire/json_values.h"
#include "wire/record_readers.h"
#include "wire/settings_answer.h"
#include "wire/update_offer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text = FuzzText(data, size);
    wexo::UpdateOffer offer;
    wexo::ReadUpdateOffer(text, offer);

    Json::Value answer;
    if (!wexo::ParseJson(text, answer)) return 0;
    wexo::IsSyncAnswer(answer);
    wexo::SyncServerTime(answer);
    wexo::ReadUserSettings(answer);
    for (const Json::Value& entry : wexo::SyncEntries(answer, "projects")) wexo::ReadProject(entry);
    for (const Json::Value& entry : wexo::SyncEntries(answer, "contexts")) wexo::ReadContext(entry);
    for (const Json::Value& entry : wexo::SyncEntries(answer, "tags")) wexo::ReadTag(entry);
    for (const Json::Value& entry : wexo::SyncEntries(answer, "contacts")) wexo::ReadContact(entry);
    TaskRecord base;
    for (const Json::Value& entry : wexo::SyncEntries(answer, "tasks")) {
        wexo::WireTask task = wexo::ReadTaskEntry(entry, base);
        // What the record points at is the entry's own.
        WEXO_FUZZ_CHECK(task.task.vReminders.size() <= task.reminders.size() || !task.bReminders);
        wexo::ReadTaskEntry(entry, base, wexo::WireForm::Request);
    }
    return 0;
}
