#pragma once

#include <functional>

#include "base/result.h"
#include "planning/boxes.h"
#include "store/records.h"

class TaskStore;

namespace wexo {

// The main window's task commands a drop runs, and its refresh.
class BoxCommands {
public:
    virtual ~BoxCommands() = default;
    // Set or clear the task's completion (or Trash) through the store, then
    // RefreshBoxes; the result of the store operation.
    virtual WxResult CmdCompleteTask(TaskRecord& task, bool completed) = 0;
    virtual WxResult CmdTrashTask(TaskRecord& task, bool trashed) = 0;
    virtual void RefreshBoxes() = 0;
};

// Moves a stored task into box Inbox .. Waiting for: sets its attribute,
// moves or clears its start (and a deadline the new start passed, or an
// overdue one for Inbox, Someday and Waiting for), re-times its relative
// reminders, saves it through the store's update (marked for sync) and
// calls refreshBoxes. The work is done on a copy: when a date cannot be
// converted or the save fails, neither the task nor its reminders change.
// On success the caller's task equals the stored one.
WxResult MoveToBox(TaskStore& store, TaskRecord& task, Box target, const std::function<void()>& refreshBoxes);

enum class DropOutcome {
    Done,     // the drop was carried out (or there was nothing to do)
    Ignored,  // a repeating task may leave Completed or Trash only for Scheduled
};

// A task dropped on a box (the left panel, the task view's move menu):
// Completed and Trash complete or trash it unless it is already there; a
// task taken out of Completed or Trash is first re-opened or taken out of
// the Trash, then moved with MoveToBox. A generated occurrence is stored
// first, so the move is not lost with the view's copy; the entry then points
// at the stored record. Stops at the first failing step.
WxResult DropOnBox(TaskStore& store, TaskEntry& entry, Box currentBox, Box target, BoxCommands& commands,
                   DropOutcome& outcome);

}  // namespace wexo
