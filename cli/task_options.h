#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli_args.h"
#include "store/records.h"

namespace wexo::cli {

// The options that set a task's fields, shared by add and edit.
inline const std::vector<std::string> kTaskValueOptions = {
    "title",   "notes", "start",  "deadline",     "priority", "project",
    "context", "tag",   "repeat", "repeat-until", "remind",   "email-remind"};
inline const std::vector<std::string> kTaskFlagOptions = {
    "all-day", "timed", "no-start", "no-deadline", "no-repeat", "no-reminders"};

// Applies the options to the task as the editor would save them: the start
// moves relative reminders with it, a task without a start loses its rule,
// a rule end before the start is dropped. New reminders are owned by
// `reminders`; the task points at them. False with an error text for an
// option that cannot be read or a combination that cannot be kept.
bool ApplyTaskOptions(TaskRecord& task, const Args& args,
                      std::vector<std::unique_ptr<ReminderRecord>>& reminders, std::string& error);

}  // namespace wexo::cli
