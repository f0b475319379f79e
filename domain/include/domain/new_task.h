#pragma once

#include "base/result.h"
#include "planning/boxes.h"
#include "store/records.h"

namespace wexo {

// What a task made in a box starts with: the box's attribute (Inbox for
// Completed and Trash, which take no new tasks), all-day, and the start the
// box implies: today's local midnight in Today, tomorrow's in Scheduled, none
// elsewhere. Other fields are left as they are.
WxResult ApplyNewTaskDefaults(Box box, TaskRecord& task);

// The box a new task with these dates lands in when no box was chosen: Today
// for a start before tomorrow, Scheduled for a later start or a repeat rule,
// else Inbox.
Box BoxOfNewTask(const TaskRecord& task, const PlanningDay& day);

}  // namespace wexo
