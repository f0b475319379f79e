#pragma once

#include <string>

#include "base/result.h"
#include "planning/boxes.h"
#include "store/records.h"

namespace wexo {

// The colour a time label is drawn in.
enum class LabelTone { None = 0, Blue = 1, Orange = 2, Grey = 3 };

struct TimeLabel {
    std::string sText;
    LabelTone tone = LabelTone::None;
};

// The start label of a task row in a box: a date, a year, a time of day or
// nothing, orange when the start has passed. Empty for a task without a
// start and for a repeating task in Scheduled.
WxResult StartLabel(const TaskRecord& task, Box box, const PlanningDay& day, TimeLabel& label);

// The deadline label: "overdue", "due" (with the time for a timed task),
// the days left up to two weeks, later the date or the year.
WxResult DeadlineLabel(const TaskRecord& task, const PlanningDay& day, TimeLabel& label);

// Whether a task row of the box may be dragged to another box (its handle
// is shown): not a task with assignments in Waiting for, Completed or
// Trash, and not a repeating task's rule in Scheduled.
bool CanDragTask(const TaskRecord& task, Box box);

// Whether the "Move to" menu of a task row in `box` offers `target`
// (Inbox .. Waiting for).
bool CanMoveTask(const TaskRecord& task, Box box, Box target);

// The most tags a task carries.
inline constexpr int kMaxTags = 5;

}  // namespace wexo
