/*
 * Decides whether a repeating task falls on a given local day and builds that day's occurrence.
 * RuleHits sets aside tasks without a rule and days outside the start and end days. HitsOn then
 * applies the daily, weekly, monthly or yearly test to calendar day numbers. BuildOccurrence
 * copies a task that hits, along with its reminders, and moves their times to the same clock time
 * on the hit day. It also clears the copy's mode, so the copy is never itself a rule.
 */
#include "planning/repeat_rule.h"

#include <climits>
#include <cstdint>

#include "planning/local_time.h"

namespace wexo {

namespace {

// 0 for Monday .. 5 for Saturday, Sunday after them.
int MondayBasedIndex(int weekday) { return weekday == 0 ? 7 : weekday - 1; }

// k counted from the end of the month when negative (-1 is the last day).
int DayOfMonth(int k, int year, int month) {
    // Example: k = -1 in a 30-day month gives 30, and k = -3 gives 28; a positive k is returned
    // unchanged.
    return k < 0 ? DaysInMonth(year, month) + 1 + k : k;
}

bool Divisible(std::int64_t n, std::int32_t cycle) {
    if (cycle == -1) return true;  // avoids INT64_MIN % -1
    return n % cycle == 0;
}

bool HitsOn(const TaskRecord& task, const LocalTime& start, const LocalTime& day) {
    const std::int64_t startDay = DayNumber(start.nYear, start.nMonth, start.nDay);
    const std::int64_t dayNumber = DayNumber(day.nYear, day.nMonth, day.nDay);
    if (task.sMode == "daily") return Divisible(dayNumber - startDay, task.nCycle);
    if (task.sMode == "weekly") {
        std::int64_t weeks = (dayNumber - startDay) / 7;
        // Counts Monday-to-Sunday weeks crossed. From a Saturday start (index 5) to the next
        // Monday, 2 days later, full weeks are 0, but Monday's index 0 is below 5, so weeks
        // becomes 1 and a cycle of 2 rejects that Monday.
        if (MondayBasedIndex(day.nWeekday) < MondayBasedIndex(start.nWeekday)) ++weeks;
        return Divisible(weeks, task.nCycle) &&
               task.sDay.find(static_cast<char>('0' + day.nWeekday)) != std::string::npos;
    }
    if (task.sMode == "monthly") {
        const std::int64_t months =
            (static_cast<std::int64_t>(day.nYear) - start.nYear) * 12 + day.nMonth - start.nMonth;
        if (!Divisible(months, task.nCycle)) return false;
        if (!task.sDate.empty())
            return day.nDay == DayOfMonth(RuleNumber(task.sDate), day.nYear, day.nMonth);
        if (task.sWeek.empty() || task.sDay.empty()) return false;
        const int week = (day.nDay + 6) / 7;
        const int wanted = RuleNumber(task.sWeek);
        // Days 1-7 are week 1 and days 8-14 are week 2. A wanted -1 means the last seven days, so
        // in a 31-day month day 25 holds (31 - 25 = 6) and day 24 does not.
        const bool weekHolds =
            week == wanted || (wanted == -1 && DaysInMonth(day.nYear, day.nMonth) - day.nDay < 7);
        return weekHolds && day.nWeekday == RuleNumber(task.sDay);
    }
    if (task.sMode == "yearly") {
        if (!Divisible(static_cast<std::int64_t>(day.nYear) - start.nYear, task.nCycle)) return false;
        if (day.nMonth != RuleNumber(task.sMonth) + 1) return false;
        return day.nDay == DayOfMonth(RuleNumber(task.sDate), day.nYear, day.nMonth);
    }
    return false;
}

}  // namespace

// The copied task's reminder pointers are replaced by pointers into the reminders this occurrence
// owns, so they stay valid as long as the occurrence does.
Occurrence::Occurrence(const TaskRecord& task, std::vector<std::unique_ptr<ReminderRecord>> reminders)
    : m_task(task), m_vReminders(std::move(reminders)) {
    m_task.vReminders.clear();
    for (const auto& reminder : m_vReminders) m_task.vReminders.push_back(reminder.get());
}

// Skips spaces or tabs, reads a sign and leading digits, and stops at the first other character: "
// -12" gives -12, "3x" gives 3 and "" gives 0. Magnitudes above INT_MAX are clamped.
int RuleNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT_MAX) {
            value = INT_MAX;
            break;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

// Takes the character before each comma, and the one after the last comma, as digits. ",1,3,5"
// gives {1, 3, 5}, a trailing comma adds nothing, and an empty text gives an empty list.
std::vector<int> ReadWeekdayList(std::string_view sDay) {
    std::vector<int> days;
    if (!sDay.empty() && sDay.front() == ',') sDay.remove_prefix(1);
    size_t lastComma = std::string_view::npos;
    for (size_t i = 0; i < sDay.size(); ++i) {
        if (sDay[i] != ',') continue;
        if (i > 0) days.push_back(sDay[i - 1] - '0');
        lastComma = i;
    }
    // A list of one day has no comma left: its one character is the element.
    const size_t last = lastComma == std::string_view::npos ? 0 : lastComma + 1;
    if (last < sDay.size()) days.push_back(sDay[last] - '0');
    return days;
}

WxResult RuleHits(const TaskRecord& task, UnixTime t, bool& hits) {
    hits = false;
    if (task.sMode.empty() || task.tStartAt == 0 || task.nCycle == 0) return WX_OK;
    LocalTime start;
    LocalTime day;
    if (WxResult r = ToLocalTime(task.tStartAt, start)) return r;
    if (WxResult r = ToLocalTime(t, day)) return r;
    const std::int64_t dayNumber = DayNumber(day.nYear, day.nMonth, day.nDay);
    if (dayNumber < DayNumber(start.nYear, start.nMonth, start.nDay)) return WX_OK;
    if (HasRuleEnd(task)) {
        LocalTime end;
        if (WxResult r = ToLocalTime(task.tEndsOn, end)) return r;
        if (dayNumber > DayNumber(end.nYear, end.nMonth, end.nDay)) return WX_OK;
    }
    hits = HitsOn(task, start, day);
    return WX_OK;
}

WxResult BuildOccurrence(const TaskRecord& task, UnixTime t, std::unique_ptr<Occurrence>& occurrence) {
    // Reset first so that an error, or a day without a hit, leaves the caller with no occurrence.
    occurrence.reset();
    bool hits = false;
    if (WxResult r = RuleHits(task, t, hits)) return r;
    if (!hits) return WX_OK;
    LocalTime day;
    LocalTime start;
    if (WxResult r = ToLocalTime(t, day)) return r;
    if (WxResult r = ToLocalTime(task.tStartAt, start)) return r;
    UnixTime newStart = 0;
    // The occurrence starts on the hit day at the rule's hour and minute with seconds zeroed.
    // delta then shifts the reminders and the end time by the same amount, so they keep their
    // distance from the start.
    if (WxResult r = MakeLocalTime(day.nYear, day.nMonth, day.nDay, start.nHour, start.nMinute, 0, newStart))
        return r;
    const UnixTime delta = newStart - task.tStartAt;
    const std::string key = DateKey(day.nYear, day.nMonth, day.nDay);

    std::vector<std::unique_ptr<ReminderRecord>> reminders;
    for (const ReminderRecord* reminder : task.vReminders) {
        if (!reminder) continue;
        auto copy = std::make_unique<ReminderRecord>(*reminder);
        copy->sTaskId = task.sId;
        copy->sRepeatNo = key;
        copy->tTime += delta;
        reminders.push_back(std::move(copy));
    }
    auto built = std::make_unique<Occurrence>(task, std::move(reminders));
    TaskRecord& o = built->Task();
    o.tStartAt = newStart;
    if (o.tEndAt != 0) o.tEndAt += delta;
    // Without a mode RuleHits never hits the copy, and the repeat key set below makes DescribeRule
    // describe it as scheduled.
    o.sMode.clear();
    o.sForwordedBy.clear();
    o.vAssignItems.clear();
    o.sAttribute = "plan";
    o.sRepeatNo = key;
    occurrence = std::move(built);
    return WX_OK;
}

// Leaves the start time in place, so RuleHits finds no hit and DescribeRule falls through to its
// start-time cases.
void ClearRule(TaskRecord& task) {
    task.nCycle = 0;
    task.tEndsOn = 0;
    task.sMode.clear();
    task.sDay.clear();
    task.sWeek.clear();
    task.sDate.clear();
    task.sMonth.clear();
}

}  // namespace wexo
