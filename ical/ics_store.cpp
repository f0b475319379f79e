/*
 * Bridges the task store and iCalendar text, holding the store's mutex throughout. TasksForExport
 * gathers live tasks from the active, completed and trash maps, filters them by the box each one
 * shows in, sorts them and hands them to TasksToIcs. ImportTasks adds parsed IcsTask items inside
 * one ChangeAllOrNothing call, skipping items already stored and linking each occurrence to its
 * repeating task by UID. The added and present counts are set only when that call returns WX_OK.
 */
#include <algorithm>
#include <map>
#include <mutex>

#include "domain/box_actions.h"
#include "ical/ics.h"
#include "store/task_store.h"

namespace wexo {

WxResult TasksForExport(TaskStore& store, const std::vector<Box>& boxes, std::string& text,
                        std::size_t& count) {
    std::string why;
    // The library check comes before the lock is taken, so an unavailable library returns without
    // touching the store.
    if (!IcsLibraryReady(why)) return WX_E_ICAL_UNAVAILABLE;
    std::lock_guard lock(store.Mutex());
    std::vector<const TaskRecord*> tasks;
    for (const TaskMap* map : {&store.ActiveTasks(), &store.CompletedTasks(), &store.TrashTasks()})
        for (const auto& [key, task] : *map) {
            // Deleted and archived tasks are never exported, whichever map holds them.
            if (task->tDeleted || task->tArchived) continue;
            const int box = BoxShowing(store, *task);
            // An empty box list exports every box; otherwise the task's box must equal one of the
            // listed values.
            if (!boxes.empty() && std::none_of(boxes.begin(), boxes.end(),
                                               [box](Box b) { return static_cast<int>(b) == box; }))
                continue;
            tasks.push_back(task.get());
        }
    // Oldest first, so that files of the same tasks compare line by line.
    std::stable_sort(tasks.begin(), tasks.end(), [](const TaskRecord* a, const TaskRecord* b) {
        // Id and repeat number break ties between tasks created in the same instant, so a
        // repeating task's occurrences keep a fixed order.
        return std::tie(a->tCreated, a->sId, a->sRepeatNo) <
               std::tie(b->tCreated, b->sId, b->sRepeatNo);
    });
    text = TasksToIcs(tasks);
    count = tasks.size();
    return WX_OK;
}

WxResult ImportTasks(TaskStore& store, const std::vector<IcsTask>& tasks, std::size_t& added,
                     std::size_t& present) {
    std::lock_guard lock(store.Mutex());
    added = present = 0;
    std::size_t newTasks = 0, known = 0;
    // An empty id never counts as stored, and a deleted record counts as absent, so its item is
    // imported again.
    const auto stored = [&store](const std::string& id, const std::string& repeatNo) {
        TaskRecord* task = nullptr;
        return !id.empty() && store.FindTask(id, repeatNo, task) == WX_OK && !task->tDeleted;
    };
    // Repeating tasks and plain ones first: an occurrence of the file joins
    // the task of its UID under the id that task gets here.
    std::vector<const IcsTask*> order;
    for (const IcsTask& t : tasks)
        if (t.sOccurrence.empty()) order.push_back(&t);
    for (const IcsTask& t : tasks)
        if (!t.sOccurrence.empty()) order.push_back(&t);

    const WxResult status = ChangeAllOrNothing(store, [&]() -> WxResult {
        std::map<std::string, std::string> idOfUid;
        for (const IcsTask* item : order) {
            // Items already present, matched by UID and occurrence, only raise the present count.
            if (stored(item->sUid, item->sOccurrence)) {
                ++known;
                continue;
            }
            TaskRecord task = item->task;
            std::vector<ReminderRecord> reminders = item->reminders;
            // Id and repeat number are cleared so the item does not keep the file's values; it
            // takes the parent's id below, or whatever id AddTask leaves in task.
            task.sId.clear();
            task.sRepeatNo.clear();
            if (!item->sOccurrence.empty()) {
                const auto parent = idOfUid.find(item->sUid);
                // A parent added earlier in this same import is preferred; failing that, a stored
                // task whose id equals the UID takes the occurrence. With neither, the occurrence
                // is added as a task of its own and keeps its rule fields.
                if (parent != idOfUid.end()) {
                    task.sId = parent->second;
                    task.sRepeatNo = item->sOccurrence;
                    // An occurrence has no rule of its own.
                    task.sMode.clear();
                } else if (stored(item->sUid, "")) {
                    task.sId = item->sUid;
                    task.sRepeatNo = item->sOccurrence;
                    task.sMode.clear();
                }
            }
            // vReminders holds pointers into this iteration's local copy of the reminders.
            for (ReminderRecord& r : reminders) task.vReminders.push_back(&r);
            // Any nonzero result ends the callback with that result, so ChangeAllOrNothing sees
            // the failure and added and present stay zero.
            if (WxResult r = store.AddTask(task, true)) return r;
            // Only the first plain item of each UID is mapped, so every later occurrence with that
            // UID joins that task.
            if (item->sOccurrence.empty() && !item->sUid.empty() && !idOfUid.count(item->sUid))
                idOfUid[item->sUid] = task.sId;
            ++newTasks;
        }
        return WX_OK;
    });
    if (status == WX_OK) {
        added = newTasks;
        present = known;
    }
    return status;
}

}  // namespace wexo
