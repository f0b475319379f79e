/*
 * Moves a task into another box by rewriting a copy of its record and saving that copy through the
 * store. MoveToBox checks the box and takes the store's mutex. It copies the task and gives the
 * copy private reminder copies through OwnReminders. MoveFields then sets the box attribute,
 * start, deadline and rule end for the target, ModifyTask saves the copy, and only after that is
 * the copy written back to the caller's task. DropOnBox handles a drop onto a box: it stores a
 * generated occurrence, completes, trashes or reopens the task as needed, and ends in MoveToBox.
 */
#include "planning/box_moves.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "planning/local_time.h"
#include "planning/planning_result.h"
#include "planning/reminders.h"
#include "store/task_store.h"

namespace wexo {

namespace {

// A date and time of day; a year of 0 means "no date set".
struct DateFields {
    int nYear = 0;
    int nMonth = 0;
    int nDay = 0;
    int nHour = 0;
    int nMinute = 0;

    bool HasDate() const { return nYear != 0; }
};

// A time of 0 gives empty fields (year 0), so a missing time maps to "no date". The fields are
// reset first, so a failed conversion also leaves them empty.
WxResult FieldsOf(UnixTime t, DateFields& fields) {
    fields = DateFields{};
    if (t == 0) return WX_OK;
    LocalTime local;
    if (WxResult r = ToLocalTime(t, local)) return r;
    fields = DateFields{local.nYear, local.nMonth, local.nDay, local.nHour, local.nMinute};
    return WX_OK;
}

// Reverses FieldsOf: fields without a date give time 0. Seconds are always set to 0, so a round
// trip drops the seconds of the original time.
WxResult TimeOf(const DateFields& fields, UnixTime& t) {
    if (!fields.HasDate()) {
        t = 0;
        return WX_OK;
    }
    return MakeLocalTime(fields.nYear, fields.nMonth, fields.nDay, fields.nHour, fields.nMinute, 0,
                         t);
}

// Gives the record its own copies of the reminders it points to, so that
// re-timing them leaves the store's reminders alone until the save.
std::vector<std::unique_ptr<ReminderRecord>> OwnReminders(TaskRecord& record) {
    // The returned vector owns the copies; each non-null pointer in the record is redirected to
    // its copy, and a null entry stays null with no copy made.
    std::vector<std::unique_ptr<ReminderRecord>> copies;
    for (ReminderRecord*& reminder : record.vReminders) {
        if (!reminder) continue;
        copies.push_back(std::make_unique<ReminderRecord>(*reminder));
        reminder = copies.back().get();
    }
    return copies;
}

// Changes only the record, not the store, using one reading of the current local time. It returns
// the first conversion error with the record partly changed, which is why MoveToBox works on a
// throwaway copy.
WxResult MoveFields(TaskRecord& record, Box target) {
    LocalTime now;
    if (WxResult r = ToLocalTime(Now(), now)) return r;
    const std::int64_t today = DayNumber(now.nYear, now.nMonth, now.nDay);

    record.sAttribute = BoxAttribute(target);
    // Boxes without a plan drop a deadline that lies before the start of today; a deadline later
    // today or after is kept.
    if (target == Box::Inbox || target == Box::Someday || target == Box::WaitingFor) {
        UnixTime todayStart = 0;
        if (WxResult r = MakeLocalTime(now.nYear, now.nMonth, now.nDay, 0, 0, 0, todayStart))
            return r;
        if (record.tEndAt != 0 && record.tEndAt < todayStart) record.tEndAt = 0;
    }

    DateFields start;
    if (WxResult r = FieldsOf(record.tStartAt, start)) return r;
    // Today puts the start on today and Scheduled on tomorrow. All-day tasks keep the old start's
    // hour and minute, or 00:00 if there was none. A timed task starts at the next full hour,
    // capped at 23. Example: at 14:35, Scheduled gives tomorrow 15:00; at 23:10, Today gives today
    // 23:00.
    if (target == Box::Today || target == Box::Scheduled) {
        DateOfDayNumber(target == Box::Today ? today : today + 1, start.nYear, start.nMonth,
                        start.nDay);
        if (!record.bAllDay) {
            start.nHour = std::min(now.nHour + 1, 23);
            start.nMinute = 0;
        }
    } else {
        // Every other box clears the start, which also rules out the deadline rebuild below.
        start = DateFields{};
    }
    UnixTime newStart = 0;
    if (WxResult r = TimeOf(start, newStart)) return r;

    // The deadline is rebuilt only when the new start passes it; otherwise it
    // keeps its exact time.
    UnixTime newEnd = record.tEndAt;
    // Example: moved to Today at 10:20, a timed task starts at 11:00, and a deadline of 09:00
    // today becomes 12:00 today. A start of 23:00 gives 23:59. All-day tasks keep the old
    // deadline's time of day.
    if (record.tEndAt != 0 && start.HasDate() && newStart >= record.tEndAt) {
        DateFields end;
        if (WxResult r = FieldsOf(record.tEndAt, end)) return r;
        end.nYear = start.nYear;
        end.nMonth = start.nMonth;
        end.nDay = start.nDay;
        if (!record.bAllDay) {
            if (start.nHour + 1 > 23) {
                end.nHour = 23;
                end.nMinute = 59;
            } else {
                end.nHour = start.nHour + 1;
                end.nMinute = 0;
            }
        }
        if (WxResult r = TimeOf(end, newEnd)) return r;
    }

    const UnixTime oldStart = record.tStartAt;
    record.tStartAt = newStart;
    record.tEndAt = newEnd;
    // The end is a day: an end at 00:00 of the new start's day still lets the
    // rule hit that day, so only an earlier day goes.
    if (HasRuleEnd(record) && record.tStartAt != 0) {
        LocalTime endDay;
        if (WxResult r = ToLocalTime(record.tEndsOn, endDay)) return r;
        LocalTime startDay;
        if (WxResult r = ToLocalTime(record.tStartAt, startDay)) return r;
        if (DayNumber(startDay.nYear, startDay.nMonth, startDay.nDay) >
            DayNumber(endDay.nYear, endDay.nMonth, endDay.nDay))
            record.tEndsOn = 0;
    }
    // Runs after the start, deadline and rule end are final and receives the start from before the
    // move.
    RetimeReminders(record, oldStart);
    return WX_OK;
}

}  // namespace

// Any box ordered after WaitingFor is refused with WX_E_BAD_BOX, so this function never moves a
// task into a closed box.
WxResult MoveToBox(TaskStore& store, TaskRecord& task, Box target,
                   const std::function<void()>& refreshBoxes) {
    if (static_cast<int>(target) < 0 || target > Box::WaitingFor) return WX_E_BAD_BOX;
    {
        std::lock_guard lock(store.Mutex());
        // The edit works on a copy, so a failed MoveFields or ModifyTask leaves the caller's task
        // as it was; task is overwritten only after the save succeeds.
        TaskRecord record = task;
        // Owns the reminders that the copied record points at for the rest of the locked scope.
        const auto reminderCopies = OwnReminders(record);
        if (WxResult r = MoveFields(record, target)) return r;
        if (WxResult r = store.ModifyTask(record, true)) return r;
        task = record;
    }
    // Called only when set, and only after the lock above has been released.
    if (refreshBoxes) refreshBoxes();
    return WX_OK;
}

WxResult DropOnBox(TaskStore& store, TaskEntry& entry, Box currentBox, Box target,
                   BoxCommands& commands, DropOutcome& outcome) {
    // Done is the default; only the ignored drop below changes it.
    outcome = DropOutcome::Done;
    if (!IsValidBox(static_cast<int>(target)) || !entry.pTask) return WX_E_BAD_BOX;
    const bool leavingClosedBox = currentBox == Box::Completed || currentBox == Box::Trash;
    // A repeating task (non-empty sMode) dragged out of Completed or Trash is taken only by
    // Scheduled. Any other target leaves it in place and reports Ignored with WX_OK.
    if (leavingClosedBox && !entry.pTask->sMode.empty() && target != Box::Scheduled) {
        outcome = DropOutcome::Ignored;
        return WX_OK;
    }
    // A generated occurrence is saved first, so the commands below act on the stored record that
    // entry.pTask then points at.
    if (WxResult r = StoreGenerated(store, entry)) return r;
    TaskRecord& task = *entry.pTask;
    // A drop on the box the task is already in does nothing. Otherwise the command with true does
    // the whole move, and MoveToBox is not used.
    if (target == Box::Completed)
        return currentBox == Box::Completed ? WX_OK : commands.CmdCompleteTask(task, true);
    if (target == Box::Trash)
        return currentBox == Box::Trash ? WX_OK : commands.CmdTrashTask(task, true);
    // Leaving a closed box first undoes its state with the command given false; the task is then
    // moved like any active task.
    if (currentBox == Box::Completed) {
        if (WxResult r = commands.CmdCompleteTask(task, false)) return r;
    } else if (currentBox == Box::Trash) {
        if (WxResult r = commands.CmdTrashTask(task, false)) return r;
    }
    return MoveToBox(store, task, target, [&commands] { commands.RefreshBoxes(); });
}

}  // namespace wexo
