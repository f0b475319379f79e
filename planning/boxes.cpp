/*
 * Defines the boxes that tasks are sorted into and lists their members. An active task's
 * membership comes from InActiveBox, which reads the box attribute and start time against the
 * start of tomorrow from PlanningDay; Completed and Trash come straight from the store's own
 * collections. ListBox, TodayCount and ExpandToday only try the store mutex and return
 * WX_S_STORE_BUSY rather than wait, while StoreGenerated waits for it. ExpandToday turns a
 * repeating task in Today into an occurrence for the current moment when its rule gives one, and
 * StoreGenerated saves such an occurrence once it is acted on.
 */
#include "planning/boxes.h"

#include <algorithm>
#include <mutex>

#include "lang/language_table.h"
#include "planning/local_time.h"
#include "planning/planning_result.h"
#include "planning/task_order.h"
#include "store/task_store.h"

namespace wexo {

namespace {

// Looks the task's id up with key in the repeat-number place, the same way StoreGenerated finds an
// occurrence by sId and sRepeatNo. Any result other than WX_OK counts as not stored.
bool HasStored(const TaskStore& store, const TaskRecord& task, const std::string& key) {
    TaskRecord* found = nullptr;
    return store.FindTask(task.sId, key, found) == WX_OK;
}

// Plain tasks always count. A repeating task counts only when it is not itself an occurrence
// (empty sRepeatNo), has no assign items, has nothing stored under today's key, and its rule hits
// tNow. count is written only on success; the first RuleHits error returns with it unchanged.
WxResult CountToday(const TaskStore& store, const PlanningDay& day,
                    const std::vector<TaskRecord*>& today, std::size_t& count) {
    std::size_t n = 0;
    for (const TaskRecord* task : today) {
        if (task->sMode.empty()) {
            ++n;
            continue;
        }
        if (!task->sRepeatNo.empty() || !task->vAssignItems.empty()) continue;
        if (HasStored(store, *task, day.sTodayKey)) continue;
        bool hits = false;
        if (WxResult r = RuleHits(*task, day.tNow, hits)) return r;
        if (hits) ++n;
    }
    count = n;
    return WX_OK;
}

}  // namespace

// Today and Scheduled share "plan" and are told apart by start time in InActiveBox.
const char* BoxAttribute(Box box) {
    switch (box) {
        case Box::Inbox:
            return "inbox";
        case Box::Today:
        case Box::Scheduled:
            return "plan";
        case Box::Next:
            return "next";
        case Box::Someday:
            return "noplan";
        case Box::WaitingFor:
            return "waiting";
        case Box::Completed:
        case Box::Trash:
            break;
    }
    // Completed, Trash and any value outside the enum have no attribute and give nullptr.
    return nullptr;
}

const char* BoxTitle(Box box) {
    switch (box) {
        case Box::Inbox:
            return lpWxInbox;
        case Box::Today:
            return lpWxToday;
        case Box::Next:
            return lpWxNext;
        case Box::Scheduled:
            return lpWxSchedule;
        case Box::Someday:
            return lpWxSomeday;
        case Box::WaitingFor:
            return lpWxWaitFor;
        case Box::Completed:
            return lpWxCompleted;
        case Box::Trash:
            return lpWxTrash;
    }
    // A value outside the enum gives an empty title.
    return "";
}

const char* EmptyBoxText(Box box) {
    switch (box) {
        case Box::Inbox:
            return lpWxEmptyInbox;
        case Box::Today:
            return lpWxEmptyToday;
        case Box::Next:
            return lpWxEmptyNext;
        case Box::Scheduled:
            return lpWxEmptySchedule;
        case Box::Someday:
            return lpWxEmptySomeday;
        case Box::WaitingFor:
            return lpWxEmptyWait;
        case Box::Completed:
            return lpWxEmptyComplete;
        case Box::Trash:
            return lpWxEmptyTrash;
    }
    return "";
}

// Each record becomes a stored entry with no generated occurrence. Only the pointer is taken, so
// the records must outlive the entries.
std::vector<TaskEntry> EntriesOf(const std::vector<TaskRecord*>& tasks) {
    std::vector<TaskEntry> entries;
    entries.reserve(tasks.size());
    for (TaskRecord* task : tasks) entries.push_back(TaskEntry{task, nullptr});
    return entries;
}

// day is assigned only at the end, so a failed conversion leaves the caller's day unchanged.
WxResult PlanningDay::FromNow(PlanningDay& day) {
    PlanningDay result;
    result.tNow = Now();
    LocalTime now;
    if (WxResult r = ToLocalTime(result.tNow, now)) return r;
    if (WxResult r = MakeLocalTime(now.nYear, now.nMonth, now.nDay, 0, 0, 0, result.tTodayStart))
        return r;
    // Passes day + 1 even on the last day of a month, so any rollover of month or year is left to
    // MakeLocalTime.
    if (WxResult r =
            MakeLocalTime(now.nYear, now.nMonth, now.nDay + 1, 0, 0, 0, result.tTomorrowStart))
        return r;
    result.sTodayKey = DateKey(now.nYear, now.nMonth, now.nDay);
    day = std::move(result);
    return WX_OK;
}

// A "plan" task with a start before tomorrowStart, including an overdue one, is in Today. A start
// from tomorrow on, or any repeat rule, puts it in Scheduled, so a repeating task starting today
// passes both tests. A "plan" task with no start and no rule is in neither. Inbox also requires
// that no start is set.
bool InActiveBox(const TaskRecord& task, Box box, UnixTime tomorrowStart) {
    switch (box) {
        case Box::Inbox:
            return task.sAttribute == "inbox" && task.tStartAt == 0;
        case Box::Today:
            return task.sAttribute == "plan" && task.tStartAt > 0 && task.tStartAt < tomorrowStart;
        case Box::Next:
            return task.sAttribute == "next";
        case Box::Scheduled:
            return task.sAttribute == "plan" &&
                   (task.tStartAt >= tomorrowStart || !task.sMode.empty());
        case Box::Someday:
            return task.sAttribute == "noplan";
        case Box::WaitingFor:
            return task.sAttribute == "waiting";
        default:
            return false;
    }
}

int BoxShowing(const TaskStore& store, const TaskRecord& task) {
    // The task's collection is checked first; only an active task goes through the time tests. Any
    // other answer, or a clock failure, gives -1.
    switch (store.LocateTask(task.sId, task.sRepeatNo)) {
        case TaskCollection::kCompleted:
            return static_cast<int>(Box::Completed);
        case TaskCollection::kTrash:
            return static_cast<int>(Box::Trash);
        case TaskCollection::kActive:
            break;
        default:
            return -1;
    }
    PlanningDay day;
    if (PlanningDay::FromNow(day) != WX_OK) return -1;
    // A repeating task shows in Scheduled, where its rule is; Today shows
    // its occurrences.
    if (!task.sMode.empty() && InActiveBox(task, Box::Scheduled, day.tTomorrowStart))
        return static_cast<int>(Box::Scheduled);
    // Otherwise the first active box in enum order that takes the task wins, so a task passing
    // several tests shows in the lowest-numbered one.
    for (int b = 0; b < static_cast<int>(Box::Completed); ++b)
        if (InActiveBox(task, static_cast<Box>(b), day.tTomorrowStart)) return b;
    return -1;
}

TaskOrder OrderOfBox(Box box) {
    switch (box) {
        case Box::Inbox:
            return TaskOrder::CreatedDescending;
        case Box::Completed:
            return TaskOrder::CompletedDescending;
        case Box::Trash:
            return TaskOrder::TrashedDescending;
        default:
            return TaskOrder::Planning;
    }
}

void SortBoxList(Box box, std::vector<TaskRecord*>& list) {
    SortTasks(list, OrderOfBox(box), [](const TaskRecord* t) -> const TaskRecord& { return *t; });
}

WxResult ListBox(const TaskStore& store, Box box, std::vector<TaskRecord*>& list) {
    if (!IsValidBox(static_cast<int>(box))) return WX_E_BAD_BOX;
    // Only tries the lock; a busy store returns WX_S_STORE_BUSY and leaves list as it was.
    std::unique_lock lock(store.Mutex(), std::try_to_lock);
    if (!lock) return WX_S_STORE_BUSY;
    std::vector<TaskRecord*> members;
    // Completed and Trash list every record of their collection with no time tests.
    if (box == Box::Completed) {
        for (const auto& [key, task] : store.CompletedTasks()) members.push_back(task.get());
    } else if (box == Box::Trash) {
        for (const auto& [key, task] : store.TrashTasks()) members.push_back(task.get());
    } else {
        PlanningDay day;
        if (WxResult r = PlanningDay::FromNow(day)) return r;
        for (const auto& [key, task] : store.ActiveTasks())
            if (InActiveBox(*task, box, day.tTomorrowStart)) members.push_back(task.get());
    }
    SortBoxList(box, members);
    list = std::move(members);
    return WX_OK;
}

WxResult TodayCount(const TaskStore& store, const std::vector<TaskRecord*>& today,
                    std::size_t& count) {
    std::unique_lock lock(store.Mutex(), std::try_to_lock);
    if (!lock) return WX_S_STORE_BUSY;
    PlanningDay day;
    // One reading of the current time is used for the whole count.
    if (WxResult r = PlanningDay::FromNow(day)) return r;
    return CountToday(store, day, today, count);
}

WxResult ExpandToday(const TaskStore& store, const std::vector<TaskRecord*>& today,
                     std::vector<TaskEntry>& display) {
    std::unique_lock lock(store.Mutex(), std::try_to_lock);
    if (!lock) return WX_S_STORE_BUSY;
    PlanningDay day;
    if (WxResult r = PlanningDay::FromNow(day)) return r;
    std::vector<TaskEntry> entries;
    entries.reserve(today.size());
    // Plain tasks pass through as stored entries. A repeating task is skipped when forwarded,
    // itself an occurrence, assigned, or already stored under today's key. Otherwise
    // BuildOccurrence builds today's occurrence, and a null result means its rule gives none.
    for (TaskRecord* task : today) {
        if (task->sMode.empty()) {
            entries.push_back(TaskEntry{task, nullptr});
            continue;
        }
        if (!task->sForwordedBy.empty() || !task->sRepeatNo.empty() || !task->vAssignItems.empty())
            continue;
        if (HasStored(store, *task, day.sTodayKey)) continue;
        std::unique_ptr<Occurrence> occurrence;
        if (WxResult r = BuildOccurrence(*task, day.tNow, occurrence)) return r;
        if (!occurrence) continue;
        // The entry's shared pointer keeps the occurrence alive while pTask points at the record
        // inside it.
        std::shared_ptr<Occurrence> shared(std::move(occurrence));
        TaskRecord* record = &shared->Task();
        entries.push_back(TaskEntry{record, std::move(shared)});
    }
    // display is replaced only when every task went through; a BuildOccurrence error leaves it
    // unchanged.
    display = std::move(entries);
    return WX_OK;
}

WxResult StoreGenerated(TaskStore& store, TaskEntry& entry) {
    // Entries that are not generated are left alone, and so is a second call after a successful
    // one, since the generated part is reset below.
    if (!entry.Generated()) return WX_OK;
    std::lock_guard lock(store.Mutex());
    TaskRecord& record = entry.pGenerated->Task();
    TaskRecord* stored = nullptr;
    // A sync may have brought the same occurrence since the list was built;
    // a second row for it would never go away.
    if (store.FindTask(record.sId, record.sRepeatNo, stored) != WX_OK) {
        if (WxResult r = store.AddTask(record, true)) return r;
        // Looked up again after the add, so pTask points at the store's record rather than the
        // occurrence that is released next.
        if (WxResult r = store.FindTask(record.sId, record.sRepeatNo, stored)) return r;
    }
    entry.pTask = stored;
    entry.pGenerated.reset();
    return WX_OK;
}

}  // namespace wexo
