/*
 * Helpers for the iCalendar tests. IcsState joins every field a file carries into one text, so
 * comparing two states shows the field that differs in the failure message. ForEachTask visits the
 * active, completed, trashed and removed tasks of a store.
 */
#pragma once

#include <string>

#include "store/records.h"
#include "store/task_store.h"

namespace wexo::test {

// Everything of a task a file carries, as one comparable text.
inline std::string IcsState(const TaskRecord& t) {
    std::string s = t.sTitle + "|notes=" + t.sNotes + "|attr=" + t.sAttribute +
                    "|start=" + std::to_string(t.tStartAt) + "|end=" + std::to_string(t.tEndAt) +
                    "|allday=" + std::to_string(t.bAllDay) + "|pri=" + std::to_string(t.nPriority) +
                    "|done=" + std::to_string(t.tCompleted) +
                    "|trash=" + std::to_string(t.tTrashed) + "|ctx=" + t.sContext +
                    "|prj=" + t.sProject + "|rule=" + t.sMode + "/" + std::to_string(t.nCycle) +
                    "/" + t.sDay + "/" + t.sWeek + "/" + t.sDate + "/" + t.sMonth + "/" +
                    std::to_string(t.tEndsOn) + "|tags=";
    // Tags and reminders are added in their stored order, so a change of order counts as a
    // difference.
    for (const std::string& tag : t.vTags) s += tag + ";";
    s += "|reminders=";
    for (const ReminderRecord* r : t.vReminders)
        s += r->sMode + "/" + r->sView + "/" + std::to_string(r->tTime) + ";";
    return s;
}

template <typename F>
void ForEachTask(TaskStore& store, F f) {
    // Removed tasks are visited too, so the counts of tasks include them.
    for (const TaskMap* map : {&store.ActiveTasks(), &store.CompletedTasks(), &store.TrashTasks(),
                               &store.RemovedTasks()})
        for (const auto& [key, task] : *map) f(*task);
}

}  // namespace wexo::test
