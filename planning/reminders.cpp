/*
 * Keeps a task's reminders in step with its start, formats popup reminders as lines, and runs the
 * minute check. A reminder whose sView is "absolute" keeps its own time; every other reminder is
 * relative and moves with the task's start. DueReminders walks the active tasks under the store
 * lock. It checks tasks with an empty sMode directly. For the others it builds today's occurrence
 * unless the store already holds it, and keeps what it built in m_vTemporary so the returned
 * pointers stay valid until the next check. HasDuePopup both clamps and tests, so a check can
 * change reminder times in memory.
 */
#include "planning/reminders.h"

#include <algorithm>
#include <mutex>

#include "lang/language_table.h"
#include "planning/local_time.h"
#include "planning/text_format.h"
#include "store/task_store.h"

namespace wexo {

namespace {

bool IsAbsolute(const ReminderRecord& reminder) {
    return reminder.sView == "absolute";
}

// The start of the local minute of t.
WxResult MinuteOf(UnixTime t, UnixTime& minute) {
    LocalTime local;
    if (WxResult r = ToLocalTime(t, local)) return r;
    // Example: t at 10:15:42 local gives the time of 10:15:00.
    minute = t - local.nSecond;
    return WX_OK;
}

// Clamps the task's popup reminders to its deadline and tells whether one of
// them falls into the minute.
WxResult HasDuePopup(TaskRecord& task, UnixTime minute, bool& due) {
    due = false;
    for (ReminderRecord* reminder : task.vReminders) {
        if (!reminder || reminder->sMode != "popup") continue;
        // The clamp comes before the test, so a reminder later than the deadline fires in the
        // deadline's minute. The loop returns at the first due reminder, so reminders after it are
        // not clamped in that call.
        if (task.tEndAt != 0 && reminder->tTime > task.tEndAt) reminder->tTime = task.tEndAt;
        UnixTime reminderMinute = 0;
        if (WxResult r = MinuteOf(reminder->tTime, reminderMinute)) return r;
        if (reminderMinute == minute) {
            due = true;
            return WX_OK;
        }
    }
    return WX_OK;
}

}  // namespace

void RetimeReminders(TaskRecord& task, UnixTime oldStart) {
    const UnixTime newStart = task.tStartAt;
    // Example: a start moved from 10:00 to 12:00 shifts a relative reminder at 9:30 to 11:30. When
    // both starts are 0, the shift is 0.
    if (newStart != 0 || oldStart == 0) {
        for (ReminderRecord* reminder : task.vReminders)
            if (reminder && !IsAbsolute(*reminder)) reminder->tTime += newStart - oldStart;
        return;
    }
    // Only the pointers leave the list, and null entries stay.
    std::erase_if(task.vReminders, [](const ReminderRecord* r) { return r && !IsAbsolute(*r); });
}

void DropAbsoluteReminders(TaskRecord& task) {
    std::erase_if(task.vReminders, [](const ReminderRecord* r) { return r && IsAbsolute(*r); });
}

WxResult ReminderLines(const TaskRecord& task, std::vector<std::string>& lines) {
    std::vector<const ReminderRecord*> sorted;
    for (const ReminderRecord* reminder : task.vReminders)
        if (reminder) sorted.push_back(reminder);
    // A stable sort keeps reminders with equal times in their list order.
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const ReminderRecord* a, const ReminderRecord* b) { return a->tTime < b->tTime; });
    LocalTime now;
    if (WxResult r = ToLocalTime(Now(), now)) return r;
    std::vector<std::string> result;
    for (const ReminderRecord* reminder : sorted) {
        if (reminder->sMode != "popup") continue;
        if (IsAbsolute(*reminder)) {
            LocalTime at;
            if (WxResult r = ToLocalTime(reminder->tTime, at)) return r;
            if (at.nYear == now.nYear)
                result.push_back(FormatText(lpWxRemindFormatNoYear,
                                            {std::int64_t{at.nMonth}, std::int64_t{at.nDay},
                                             std::int64_t{at.nHour}, std::int64_t{at.nMinute}}));
            else
                result.push_back(FormatText(
                    lpWxRemindFormatHaveYear,
                    {std::int64_t{at.nYear}, std::int64_t{at.nMonth}, std::int64_t{at.nDay},
                     std::int64_t{at.nHour}, std::int64_t{at.nMinute}}));
            continue;
        }
        // Example: start 10:00, reminder 8:00 gives 7200 seconds. That is not a whole number of
        // days but is a whole number of hours, so the line reads 2 with the hour word. An ahead of
        // 0 gives the at-start text.
        const std::int64_t ahead = task.tStartAt - reminder->tTime;
        if (ahead % 86400 == 0) {
            if (ahead == 0)
                result.push_back(lpWxRemindAtStartTime);
            else
                result.push_back(FormatText(lpWxRemindFormatRelative,
                                            {ahead / 86400, std::string_view(lpWxRemindDayAhead)}));
        } else if (ahead % 3600 == 0) {
            result.push_back(FormatText(lpWxRemindFormatRelative,
                                        {ahead / 3600, std::string_view(lpWxRemindHourAhead)}));
        } else {
            // Seconds beyond whole minutes are dropped: 90 seconds reads as 1 minute.
            result.push_back(FormatText(lpWxRemindFormatRelative,
                                        {ahead / 60, std::string_view(lpWxRemindMinAhead)}));
        }
    }
    lines = std::move(result);
    return WX_OK;
}

WxResult ReminderCheck::DueReminders(std::vector<const TaskRecord*>& due) {
    std::lock_guard lock(m_store.Mutex());
    due.clear();
    // The previous check's occurrences go first, whatever happens below.
    m_vTemporary.clear();
    UnixTime minute = 0;
    if (WxResult r = MinuteOf(Now(), minute)) return r;
    std::string todayKey;
    {
        LocalTime local;
        if (WxResult r = ToLocalTime(minute, local)) return r;
        todayKey = DateKey(local.nYear, local.nMonth, local.nDay);
    }

    std::vector<const TaskRecord*> found;
    std::vector<std::unique_ptr<Occurrence>> built;
    for (const auto& [key, task] : m_store.ActiveTasks()) {
        if (task->vReminders.empty()) continue;
        if (task->sMode.empty()) {
            bool isDue = false;
            if (WxResult r = HasDuePopup(*task, minute, isDue)) return r;
            if (isDue) found.push_back(task.get());
            continue;
        }
        TaskRecord* stored = nullptr;
        // A repeating task whose occurrence of today is stored is skipped, so no second copy is
        // built.
        if (m_store.FindTask(task->sId, todayKey, stored) == WX_OK) continue;
        std::unique_ptr<Occurrence> occurrence;
        if (WxResult r = BuildOccurrence(*task, minute, occurrence)) return r;
        if (occurrence) built.push_back(std::move(occurrence));
    }
    for (const auto& occurrence : built) {
        bool isDue = false;
        if (WxResult r = HasDuePopup(occurrence->Task(), minute, isDue)) return r;
        if (isDue) found.push_back(&occurrence->Task());
    }
    // Only a check that completes keeps its occurrences. An early error return frees them and
    // leaves m_vTemporary empty.
    m_vTemporary = std::move(built);
    due = std::move(found);
    return WX_OK;
}

}  // namespace wexo
