#pragma once

#include <string>

#include "store/records.h"

namespace wexo {

// A repeat rule as text: daily[/N], weekdays, weekly[/N][:D,D...] (0 Sunday
// .. 6 Saturday; without days the start's weekday), monthly[/N]:DAY (1..28,
// or -1..-3 counted from the month's end), monthly[/N]:WEEK:WEEKDAY (week 1..4
// or -1 for the last), yearly[/N] (on the start's day). The task's rule is
// replaced; the task needs its start. False with an error text.
bool ParseRuleText(const std::string& text, TaskRecord& task, std::string& error);

// A reminder as text: 15m, 2h or 1d before the task's start (relative), or a
// date with a time (absolute). mode is "popup" or "email". False with an
// error text.
bool ParseReminderText(const std::string& text, const char* mode, const TaskRecord& task,
                       ReminderRecord& reminder, std::string& error);

// Whether every device, and the service, can keep the task as it is: its
// times within the dates the wire carries (a relative reminder may fall
// before them), at most five reminders, at most 100 tags. False with an
// error text.
bool CheckKeepable(const TaskRecord& task, std::string& error);

}  // namespace wexo
