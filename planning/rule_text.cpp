/*
 * Turns a task's repeat settings into the sentence shown for it, using texts from the language
 * table. DescribeRule picks one of four cases in order: a generated or already scheduled task, a
 * task with a rule, a task with only a start time, and a task with neither. The first and last
 * cases mark the result as blocked. For a rule, the per-mode helpers read the same fields the rule
 * test reads, through RuleNumber and ReadWeekdayList, and an end-date suffix is appended.
 */
#include <string>

#include "lang/language_table.h"
#include "planning/local_time.h"
#include "planning/repeat_rule.h"
#include "text_format.h"

namespace wexo {

namespace {

// Weekday digits count from Sunday as 0; 1 and every out-of-range value fall to the Monday name.
const char* ShortDayName(int digit) {
    switch (digit) {
        case 0: return lpWxRptShortSun;
        case 2: return lpWxRptShortTus;
        case 3: return lpWxRptShortWed;
        case 4: return lpWxRptShortThur;
        case 5: return lpWxRptShortFri;
        case 6: return lpWxRptShortSat;
        default: return lpWxRptShortMon;
    }
}

const char* MonthName(int month) {
    const char* const names[] = {lpWxRptJanuary, lpWxRptFebruary, lpWxRptMarch,     lpWxRptApril,
                                 lpWxRptMay,     lpWxRptJune,     lpWxRptJuly,      lpWxRptAugust,
                                 lpWxRptSeptember, lpWxRptOctober, lpWxRptNovember, lpWxRptDecember};
    // Month indexes start at 0, matching the yearly rule's sMonth; any other index gives an empty
    // name.
    return month >= 0 && month < 12 ? names[month] : "";
}

std::string WeeklyText(const TaskRecord& task) {
    const std::vector<int> days = ReadWeekdayList(task.sDay);
    int workdays = 0;
    int weekend = 0;
    for (int day : days) {
        if (day >= 1 && day <= 5) ++workdays;
        else if (day == 0 || day == 6) ++weekend;
    }
    const std::int64_t cycle = task.nCycle;
    // All seven days listed read as a daily or all-days text, and Monday to Friday alone as a
    // weekday text; any other list names its days.
    if (workdays == 5 && weekend == 2)
        return cycle == 1 ? lpWxRptDaily : FormatText(lpWxRptWeeklyAllDays, {cycle});
    if (workdays == 5 && weekend == 0)
        return cycle == 1 ? lpWxRptWeeklyEveryWeekDay : FormatText(lpWxRptWeeklyWeekDay, {cycle});
    std::string names;
    for (size_t i = 0; i < days.size(); ++i) {
        if (i > 0) names += ',';
        names += ShortDayName(days[i]);
    }
    return cycle == 1 ? FormatText(lpWxRptWeeklyOn, {std::string_view(names)})
                      : FormatText(lpWxRptWeeklyEvery, {cycle, std::string_view(names)});
}

std::string MonthlyText(const TaskRecord& task) {
    const std::int64_t cycle = task.nCycle;
    if (!task.sDate.empty()) {
        const int k = RuleNumber(task.sDate);
        if (k >= 1)
            return cycle == 1 ? FormatText(lpWxRptMonthlyEveryDayOfMonth, {std::int64_t{k}})
                              : FormatText(lpWxRptMonthlyNumDayOfMonth, {cycle, std::int64_t{k}});
        // Negative values count from the end of the month, as in the rule test. Only the last
        // three days have a text, so 0 or anything below -3 gives the fixed error text.
        switch (k) {
            case -1:
                return cycle == 1 ? lpWxRptMonthlyLastDay : FormatText(lpWxRptMonthlyLastDayEvery, {cycle});
            case -2:
                return cycle == 1 ? lpWxRptMonthlyLastButOneDay
                                  : FormatText(lpWxRptMonthlyLastButOneDayEvery, {cycle});
            case -3:
                return cycle == 1 ? lpWxRptMonthlyLastThirdDay
                                  : FormatText(lpWxRptMonthlyLastThirdDayEvery, {cycle});
            default:
                return "Task sDate Error";
        }
    }
    const char* week = "";
    // An sWeek outside 1-4 and -1 leaves the week name empty.
    switch (RuleNumber(task.sWeek)) {
        case 1: week = lpWxRptMonthlyFirstWeek; break;
        case 2: week = lpWxRptMonthlySecondWeek; break;
        case 3: week = lpWxRptMonthlyThirdWeek; break;
        case 4: week = lpWxRptMonthlyForthWeek; break;
        case -1: week = lpWxRptMonthlyLastWeek; break;
        default: break;
    }
    const std::string_view day = ShortDayName(RuleNumber(task.sDay));
    return cycle == 1 ? FormatText(lpWxRptMonthlyEveryWeekOfMonth, {std::string_view(week), day})
                      : FormatText(lpWxRptMonthlyNumWeekOfMonth, {cycle, std::string_view(week), day});
}

std::string YearlyText(const TaskRecord& task) {
    const std::string_view month = MonthName(RuleNumber(task.sMonth));
    std::string day;
    switch (const int k = RuleNumber(task.sDate)) {
        case -1: day = lpWxRptMonthForYearLastDay; break;
        case -2: day = lpWxRptMonthForYearLastButOneDay; break;
        case -3: day = lpWxRptMonthForYearLastThirdDay; break;
        // Any other value is written as plain decimal digits and passed as text.
        default: day = std::to_string(k); break;
    }
    return task.nCycle == 1
               ? FormatText(lpWxRptYearlyEvery, {month, std::string_view(day)})
               : FormatText(lpWxRptYearlyNum, {std::int64_t{task.nCycle}, month, std::string_view(day)});
}

}  // namespace

WxResult DescribeRule(const TaskRecord& task, bool generated, RuleDescription& description) {
    // Built locally and moved out only at the end, so an error from ToLocalTime leaves description
    // untouched.
    RuleDescription result;
    // A non-empty repeat key marks a task made by BuildOccurrence. It is described as scheduled
    // and marked blocked, whatever rule fields it still has.
    if (generated || !task.sRepeatNo.empty()) {
        result.sText = lpWxRepeatMosdifyInScheduled;
        result.blocked = true;
    } else if (!task.sMode.empty()) {
        std::string suffix;
        if (HasRuleEnd(task)) {
            LocalTime end;
            if (WxResult r = ToLocalTime(task.tEndsOn, end)) return r;
            suffix = FormatText(lpWxRepeatEnd,
                                {std::int64_t{end.nYear}, std::int64_t{end.nMonth}, std::int64_t{end.nDay}});
        }
        // An unknown mode leaves the text empty apart from the end suffix, but hasRule is still
        // set.
        if (task.sMode == "daily")
            result.sText = task.nCycle == 1 ? std::string(lpWxRptDaily)
                                            : FormatText(lpWxRptDailyEvery, {std::int64_t{task.nCycle}});
        else if (task.sMode == "weekly") result.sText = WeeklyText(task);
        else if (task.sMode == "monthly") result.sText = MonthlyText(task);
        else if (task.sMode == "yearly") result.sText = YearlyText(task);
        result.sText += suffix;
        result.hasRule = true;
    } else if (task.tStartAt != 0) {
        result.sText = lpWx_groupby_time_repeat;
    } else {
        result.sText = lpWxPleaseSetStartTime;
        result.blocked = true;
    }
    description = std::move(result);
    return WX_OK;
}

}  // namespace wexo
