/*
 * Parses the texts given for a repeat rule and for a reminder into a TaskRecord or ReminderRecord,
 * and checks that a task's times, reminders and tag count can be stored. Each function reports
 * failure by returning false with a message in error. ParseRuleText needs the task's start already
 * set, because weekly and yearly rules take their defaults from the start's weekday, day and
 * month.
 */
#include "domain/task_text.h"

#include "store/record_limits.h"

#include <cstdlib>
#include <vector>

#include "domain/date_text.h"
#include "planning/local_time.h"
#include "planning/repeat_rule.h"

namespace wexo {

namespace {

// Empty parts are kept, so "1,,3" gives three parts, and an empty text gives one empty part;
// parts[0] therefore always exists.
std::vector<std::string> SplitList(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t at = text.find(separator, start);
        parts.push_back(
            text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

// Accepts only a whole base-10 number within [low, high]. strtol skips leading spaces and takes a
// sign, so " 5" and "+5" pass, while "5x" fails on the leftover byte.
bool IsNumber(const std::string& text, int low, int high) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return *end == '\0' && value >= low && value <= high;
}

}  // namespace

// daily[/N], weekly[/N]:D,D..., weekdays, monthly[/N]:DAY, monthly[/N]:WEEK:WEEKDAY, yearly[/N].
bool ParseRuleText(const std::string& text, TaskRecord& t, std::string& error) {
    const std::vector<std::string> parts = SplitList(text, ':');
    std::string mode = parts[0];
    int cycle = 1;
    // /N sets the interval. Example: "weekly/2:1,3" gives cycle 2, mode weekly and sDay ",1,3".
    if (auto slash = mode.find('/'); slash != std::string::npos) {
        if (!IsNumber(mode.substr(slash + 1), 1, 99)) {
            error = "the interval of --repeat is a number from 1 to 99";
            return false;
        }
        cycle = std::atoi(mode.c_str() + slash + 1);
        mode.resize(slash);
    }
    // The old rule is cleared only after the interval checks out, so a bad interval leaves the
    // task untouched; any later failure leaves the rule cleared.
    ClearRule(t);
    t.nCycle = cycle;
    LocalTime start;
    if (ToLocalTime(t.tStartAt, start) != WX_OK) {
        error = "the start cannot be converted";
        return false;
    }
    if (mode == "daily" && parts.size() == 1) {
        t.sMode = "daily";
    } else if (mode == "weekdays" && parts.size() == 1) {
        t.sMode = "weekly";
        // Weekdays ignores any /N and repeats every week.
        t.nCycle = 1;
        t.sDay = ",1,2,3,4,5";
    } else if (mode == "weekly" && parts.size() <= 2) {
        t.sMode = "weekly";
        // With no days given, the start's weekday is used.
        std::string days = parts.size() == 2 ? parts[1] : std::to_string(start.nWeekday);
        for (const std::string& day : SplitList(days, ','))
            if (!IsNumber(day, 0, 6)) {
                error = "weekly days are digits 0 (Sunday) to 6 (Saturday), e.g. weekly:1,3,5";
                return false;
            }
        // Weekly day lists are stored with a leading comma.
        t.sDay = "," + days;
    } else if (mode == "monthly" && parts.size() == 2) {
        // 0 lies inside -3..28 but names no day, so it is refused separately.
        if (!IsNumber(parts[1], -3, 28) || parts[1] == "0") {
            error = "a monthly day is 1 to 28, or -1, -2, -3 counted from the month's end";
            return false;
        }
        t.sMode = "monthly";
        t.sDate = parts[1];
    } else if (mode == "monthly" && parts.size() == 3) {
        if (!(IsNumber(parts[1], 1, 4) || parts[1] == "-1") || !IsNumber(parts[2], 0, 6)) {
            error = "monthly:WEEK:WEEKDAY takes a week 1 to 4 or -1 (last) and a weekday 0 to 6";
            return false;
        }
        t.sMode = "monthly";
        t.sWeek = parts[1];
        t.sDay = parts[2];
    } else if (mode == "yearly" && parts.size() == 1) {
        t.sMode = "yearly";
        t.sDate = std::to_string(start.nDay);
        // Months are stored zero-based, so March is stored as "2".
        t.sMonth = std::to_string(start.nMonth - 1);
    } else {
        error =
            "--repeat takes daily, weekdays, weekly[:DAYS], monthly:DAY, monthly:WEEK:WEEKDAY or "
            "yearly "
            "(with /N for every N)";
        return false;
    }
    return true;
}

// 15m, 2h, 1d before the start (relative), or a date and time (absolute).
bool ParseReminderText(const std::string& text, const char* mode, const TaskRecord& t,
                       ReminderRecord& r, std::string& error) {
    // A whole number up to 100000 followed by m, h or d gives a relative reminder that many
    // minutes, hours or days before the start. Example: "2h" with a start of 1000000 gives tTime
    // 992800. Any other text must parse as a date.
    r = ReminderRecord{};
    r.sMode = mode;
    const char unit = text.empty() ? '\0' : text.back();
    // For an empty text the number is empty, and IsNumber rejects it.
    const std::string number = text.substr(0, text.empty() ? 0 : text.size() - 1);
    if ((unit == 'm' || unit == 'h' || unit == 'd') && IsNumber(number, 0, 100000)) {
        if (!t.tStartAt) {
            error = "a reminder before the start needs a start";
            return false;
        }
        const std::int64_t step = unit == 'm' ? 60 : unit == 'h' ? 3600 : 86400;
        r.sView = "relative";
        r.tTime = t.tStartAt - std::atoll(number.c_str()) * step;
        return true;
    }
    bool hasTime = false;
    if (!ParseDateText(text, r.tTime, hasTime, error)) {
        error = "a reminder is 15m, 2h or 1d before the start, or a date with a time: " + error;
        return false;
    }
    r.sView = "absolute";
    return true;
}

// Checks the start, deadline and repetition end with IsCarriedTime, then each reminder, refusing a
// zero reminder time, then the reminder and tag counts against the record limits. The first
// failure sets the message.
bool CheckKeepable(const TaskRecord& t, std::string& error) {
    // The rule's end reads -1 from a column that was never set.
    const std::pair<const char*, UnixTime> times[] = {
        {"the start", t.tStartAt},
        {"the deadline", t.tEndAt},
        {"the repetition's end", t.tEndsOn < 0 ? 0 : t.tEndsOn}};
    for (const auto& [what, time] : times) {
        if (!IsCarriedTime(time)) {
            error = std::string(what) +
                    " cannot be kept: dates run from 1970-01-02 to 9999-12-30 (UTC)";
            return false;
        }
    }
    for (const ReminderRecord* r : t.vReminders) {
        if (r->tTime == 0 || !IsCarriedTime(r->tTime)) {
            error =
                "a reminder falls outside the dates that can be kept (1970-01-02 to 9999-12-30, "
                "UTC)";
            return false;
        }
    }
    if (t.vReminders.size() > kMaxTaskReminders) {
        error = "a task has at most " + std::to_string(kMaxTaskReminders) + " reminders";
        return false;
    }
    if (t.vTags.size() > kMaxTaskTags) {
        error = "a task has at most " + std::to_string(kMaxTaskTags) + " tags";
        return false;
    }
    return true;
}

}  // namespace wexo
