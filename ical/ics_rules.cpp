/*
 * Converts task priorities and repeat rules between the store's fields and iCalendar forms.
 * RuleToRrule builds an RRULE value from a task's mode, cycle, day, week, date and month fields.
 * It uses Exact and DayOfMonth to accept only whole numbers in range, and returns empty text for
 * anything RRULE cannot express. For those cases RuleToText and RuleFromText carry the raw fields
 * as a KEY=value;... string, so such a rule can still be written and read back.
 */
#include <cstdlib>
#include <map>

#include "ics_shared.h"
#include "planning/repeat_rule.h"

namespace wexo::ics {

namespace {

// Indexed by weekday with Sunday as 0, matching the 0 to 6 range checked before each lookup.
constexpr const char* kDays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// A rule text that is exactly a number in [low, high] (no blanks or rest).
bool Exact(const std::string& text, int low, int high, int& value) {
    // For empty text strtol gives 0 and leaves end at the terminator, which the check below would
    // accept, so empty text is refused first.
    if (text.empty()) return false;
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    // Any trailing character rejects the text: "7x" fails while "7" passes. Values outside [low,
    // high] also fail, and value is written only on success.
    if (*end != '\0' || n < low || n > high) return false;
    value = static_cast<int>(n);
    return true;
}

bool DayOfMonth(const std::string& text, int& day) {
    // Negative days count from the month's end, down to -3. 0 lies inside the range but means
    // nothing in BYMONTHDAY, so it is refused.
    return Exact(text, -3, 31, day) && day != 0;
}

}  // namespace

// Levels outside 1 to 3 give 0, which RFC 5545 defines as no priority.
int PriorityToIcs(int level) {
    switch (level) {
        case 3:
            return 1;
        case 2:
            return 5;
        case 1:
            return 9;
        default:
            return 0;
    }
}

// 0, and anything outside 1 to 9, reads back as level 0.
int PriorityFromIcs(int value) {
    if (value >= 1 && value <= 4) return 3;
    if (value == 5) return 2;
    if (value >= 6 && value <= 9) return 1;
    return 0;
}

std::string RuleToRrule(const TaskRecord& t, const std::string& untilValue) {
    // A rule needs a cycle of at least 1 and a start time; without either the task gets no RRULE.
    if (t.nCycle < 1 || t.tStartAt == 0) return "";
    std::string rule;
    if (t.sMode == "daily") {
        rule = "FREQ=DAILY";
    } else if (t.sMode == "weekly") {
        std::string days;
        // Example: the weekday list {1, 3} gives BYDAY=MO,WE. A single out-of-range day drops the
        // whole rule rather than writing a partial list.
        for (int d : ReadWeekdayList(t.sDay)) {
            if (d < 0 || d > 6) return "";
            days += (days.empty() ? "" : ",") + std::string(kDays[d]);
        }
        if (days.empty()) return "";
        rule = "FREQ=WEEKLY;WKST=MO;BYDAY=" + days;
    } else if (t.sMode == "monthly") {
        int day = 0, week = 0, weekday = 0;
        // A non-empty day of month wins over week and weekday; the nth-weekday form is tried only
        // when it is empty.
        if (!t.sDate.empty()) {
            if (!DayOfMonth(t.sDate, day)) return "";
            rule = "FREQ=MONTHLY;BYMONTHDAY=" + std::to_string(day);
        } else {
            if (!Exact(t.sWeek, -1, 4, week) || week == 0 || !Exact(t.sDay, 0, 6, weekday))
                return "";
            // Example: week -1 and weekday 5 give BYDAY=-1FR, the last Friday of the month.
            rule = "FREQ=MONTHLY;BYDAY=" + std::to_string(week) + kDays[weekday];
        }
    } else if (t.sMode == "yearly") {
        int month = 0, day = 0;
        if (!Exact(t.sMonth, 0, 11, month) || !DayOfMonth(t.sDate, day)) return "";
        // The stored month is zero-based, so 11 becomes BYMONTH=12.
        rule = "FREQ=YEARLY;BYMONTH=" + std::to_string(month + 1) +
               ";BYMONTHDAY=" + std::to_string(day);
    } else {
        return "";
    }
    // INTERVAL is left out when the cycle is 1, which is its RRULE default. Example: weekly on
    // MO,WE with cycle 2 gives FREQ=WEEKLY;WKST=MO;BYDAY=MO,WE;INTERVAL=2.
    if (t.nCycle != 1) rule += ";INTERVAL=" + std::to_string(t.nCycle);
    // untilValue is appended verbatim, so the caller must format it as an RRULE UNTIL value.
    if (!untilValue.empty()) rule += ";UNTIL=" + untilValue;
    return rule;
}

std::string RuleToText(const TaskRecord& t) {
    // Produces exactly the seven keys that RuleFromText requires, with the field text joined
    // unescaped and ENDS-ON as a whole number.
    return "MODE=" + t.sMode + ";CYCLE=" + std::to_string(t.nCycle) + ";DAY=" + t.sDay +
           ";WEEK=" + t.sWeek + ";DATE=" + t.sDate + ";MONTH=" + t.sMonth +
           ";ENDS-ON=" + std::to_string(t.tEndsOn);
}

bool RuleFromText(const std::string& text, TaskRecord& t) {
    std::map<std::string, std::string> parts;
    std::size_t at = 0;
    // Splits on ';', then splits each part at its first '='. Empty text or a trailing ';' yields
    // an empty part with no '=', which fails. A repeated key keeps its last value, and unknown
    // keys are ignored.
    while (at <= text.size()) {
        std::size_t end = text.find(';', at);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(at, end - at);
        const std::size_t eq = part.find('=');
        if (eq == std::string::npos) return false;
        parts[part.substr(0, eq)] = part.substr(eq + 1);
        at = end + 1;
    }
    for (const char* key : {"MODE", "CYCLE", "DAY", "WEEK", "DATE", "MONTH", "ENDS-ON"})
        if (!parts.count(key)) return false;
    // Both numbers are checked before any field of t is set, so t is left unchanged on every
    // failure.
    char* end = nullptr;
    const long cycle = std::strtol(parts["CYCLE"].c_str(), &end, 10);
    if (*end != '\0' || parts["CYCLE"].empty()) return false;
    const long long endsOn = std::strtoll(parts["ENDS-ON"].c_str(), &end, 10);
    if (*end != '\0' || parts["ENDS-ON"].empty()) return false;
    t.sMode = parts["MODE"];
    t.nCycle = static_cast<std::int32_t>(cycle);
    t.sDay = parts["DAY"];
    t.sWeek = parts["WEEK"];
    t.sDate = parts["DATE"];
    t.sMonth = parts["MONTH"];
    t.tEndsOn = endsOn;
    return true;
}

}  // namespace wexo::ics
