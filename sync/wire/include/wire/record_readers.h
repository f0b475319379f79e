#pragma once

#include <memory>
#include <vector>

#include <json/value.h>

#include "base/clock.h"
#include "store/records.h"
#include "wire/json_values.h"

namespace wexo {

// The entries of one collection of a sync answer ("projects", "contexts",
// "tags", "contacts", "tasks"): the array answer.resources.<name>.entries,
// or an empty array when any step of that path is missing or of another type.
const Json::Value& SyncEntries(const Json::Value& answer, const char* collection);

// The answer's "server_time" (0 when missing or unreadable).
UnixTime SyncServerTime(const Json::Value& answer);

// A task entry's "revision": the service's count of the versions it kept of
// the task, sent to clients that ask for it (0 when absent or not an
// integer).
std::int64_t ReadRevision(const Json::Value& entry);

// An answer worth merging: a "resources" object and a readable
// "server_time". Anything else must change nothing, least of all the time
// the next pull asks from.
bool IsSyncAnswer(const Json::Value& answer);

// One entry as a record. Every field the format names is overwritten: a
// missing member, null or a member of the wrong type gives the empty text, 0
// or false. Names and the other free texts have invalid UTF-8 replaced.
// sStatusLog stays empty.
ProjectRecord ReadProject(const Json::Value& entry, WireForm form = WireForm::Answer);
ContextRecord ReadContext(const Json::Value& entry, WireForm form = WireForm::Answer);
TagRecord ReadTag(const Json::Value& entry);
ContactRecord ReadContact(const Json::Value& entry);

// One task entry, read over a base record (the stored task, or a fresh one).
// TaskRecord only points at its reminders and assignment items; the entry
// owns the ones it read, so task.vReminders and task.vAssignItems stay valid
// as long as this object (moving it keeps them valid; it cannot be copied).
struct WireTask {
    TaskRecord task;
    std::vector<std::unique_ptr<ReminderRecord>> reminders;
    std::vector<std::unique_ptr<AssignItem>> assignItems;
    // Which parts the entry replaced. In the answer form a missing or null
    // "repeater", "assignment", "reminders" or "tags" keeps the base's (its
    // pointers are copied as they are); a request body carries the whole task,
    // so there they are always replaced, by nothing when absent.
    bool bRepeater = false;
    bool bAssignment = false;
    bool bReminders = false;
    bool bTags = false;
};

WireTask ReadTaskEntry(const Json::Value& entry, const TaskRecord& base = TaskRecord(),
                        WireForm form = WireForm::Answer);

}  // namespace wexo
