/*
 * Builds the short start and deadline labels shown beside a task, each a text and a tone, from the
 * task's times and the current PlanningDay, and decides whether a task may be dragged or moved
 * between boxes. Times are converted to local calendar dates, so comparisons count days rather
 * than elapsed seconds.
 */
#include "domain/task_labels.h"

#include <cstdio>

#include "lang/language_table.h"
#include "planning/local_time.h"
#include "planning/text_format.h"

namespace wexo {

namespace {

constexpr std::int64_t kWeekSeconds = 604800;

std::string MonthDay(const LocalTime& t) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d", t.nMonth, t.nDay);
    return text;
}

std::string HourMinute(const LocalTime& t) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", t.nHour, t.nMinute);
    return text;
}

std::int64_t DayOf(const LocalTime& t) {
    return DayNumber(t.nYear, t.nMonth, t.nDay);
}

}  // namespace

WxResult StartLabel(const TaskRecord& task, Box box, const PlanningDay& day, TimeLabel& label) {
    label = TimeLabel{};
    // A start of 0 means no start, and the label stays empty.
    if (task.tStartAt == 0) return WX_OK;
    // A repeating task in the Scheduled box gets no start label.
    if (box == Box::Scheduled && !task.sMode.empty()) return WX_OK;
    LocalTime start, now;
    if (WxResult r = ToLocalTime(task.tStartAt, start)) return r;
    if (WxResult r = ToLocalTime(day.tNow, now)) return r;
    const std::int64_t startDay = DayOf(start);
    const std::int64_t today = DayOf(now);

    // A start before today is orange and shows its year when that year is earlier than this one,
    // else month/day.
    if (task.tStartAt < day.tTodayStart) {
        label.sText = start.nYear < now.nYear ? std::to_string(start.nYear) : MonthDay(start);
        label.tone = LabelTone::Orange;
        return WX_OK;
    }
    const bool atMidnight = task.tStartAt == day.tTodayStart || task.tStartAt == day.tTomorrowStart;
    // An all-day start exactly at today's or tomorrow's midnight gets a tone but no date text.
    if (!(task.bAllDay && atMidnight)) {
        // The blocks are whole weeks counted from the Unix epoch, not calendar weeks. A start in
        // the same block as now shows month/day even across a year end.
        const bool sameWeekBlock = task.tStartAt / kWeekSeconds == day.tNow / kWeekSeconds;
        label.sText = start.nYear == now.nYear || sameWeekBlock ? MonthDay(start)
                                                                : std::to_string(start.nYear);
    }
    label.tone = LabelTone::Blue;
    // A timed start today turns orange once reached, for example a 09:00 start viewed at 10:30.
    if (!task.bAllDay && startDay == today)
        label.tone = task.tStartAt <= day.tNow ? LabelTone::Orange : LabelTone::Blue;
    // In Today for a start today, or in Scheduled for a start tomorrow, the label is the time of
    // day, or empty for an all-day task.
    if ((box == Box::Today && startDay == today) ||
        (box == Box::Scheduled && startDay == today + 1))
        label.sText = task.bAllDay ? std::string() : HourMinute(start);
    return WX_OK;
}

// Counts whole local days from today to the deadline. A past day is overdue. The same day is due,
// with the time unless all-day. Up to 14 days ahead gives a blue day count. Later deadlines get a
// grey month/day, or the year when it differs from this one.
WxResult DeadlineLabel(const TaskRecord& task, const PlanningDay& day, TimeLabel& label) {
    label = TimeLabel{};
    if (task.tEndAt == 0) return WX_OK;
    LocalTime end, now;
    if (WxResult r = ToLocalTime(task.tEndAt, end)) return r;
    if (WxResult r = ToLocalTime(day.tNow, now)) return r;
    const std::int64_t d = DayOf(end) - DayOf(now);
    if (d < 0) {
        label = TimeLabel{lpWxOverdue, LabelTone::Orange};
    } else if (d == 0) {
        label.sText = task.bAllDay ? std::string(lpWxDue)
                                   : FormatText("%s (%02d:%02d)",
                                                {std::string_view(lpWxDue), std::int64_t{end.nHour},
                                                 std::int64_t{end.nMinute}});
        label.tone = LabelTone::Orange;
    } else if (d <= 14) {
        label = TimeLabel{FormatText(lpWxDayLeft, {d}), LabelTone::Blue};
    } else {
        label = TimeLabel{end.nYear == now.nYear ? MonthDay(end) : std::to_string(end.nYear),
                          LabelTone::Grey};
    }
    return WX_OK;
}

// Assigned tasks cannot be dragged in Waiting For, Completed or Trash. A repeating Scheduled task
// with no repeat number cannot be dragged unless assigned.
bool CanDragTask(const TaskRecord& task, Box box) {
    const bool assigned = !task.vAssignItems.empty();
    if ((box == Box::WaitingFor || box == Box::Completed || box == Box::Trash) && assigned)
        return false;
    if (box == Box::Scheduled && !task.sMode.empty() && task.sRepeatNo.empty() && !assigned)
        return false;
    return true;
}

// From Completed or Trash a repeating task may only go to Scheduled. Elsewhere only unassigned,
// non-repeating tasks move.
bool CanMoveTask(const TaskRecord& task, Box box, Box target) {
    if (target == box) return false;
    if (box == Box::Completed || box == Box::Trash)
        return task.sMode.empty() || target == Box::Scheduled;
    return task.vAssignItems.empty() && task.sMode.empty();
}

}  // namespace wexo
