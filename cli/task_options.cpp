#include "task_options.h"

#include <cstdlib>

#include "date_input.h"
#include "planning/local_time.h"
#include "planning/reminders.h"
#include "planning/repeat_rule.h"

namespace wexo::cli {

namespace {

constexpr size_t kMaxReminders = 5;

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

bool IsNumber(const std::string& text, int low, int high) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return *end == '\0' && value >= low && value <= high;
}

// daily[/N], weekly[/N]:D,D..., weekdays, monthly[/N]:DAY, monthly[/N]:WEEK:WEEKDAY, yearly[/N].
bool ParseRule(const std::string& text, TaskRecord& t, std::string& error) {
    const std::vector<std::string> parts = SplitList(text, ':');
    std::string mode = parts[0];
    int cycle = 1;
    if (auto slash = mode.find('/'); slash != std::string::npos) {
        if (!IsNumber(mode.substr(slash + 1), 1, 99)) {
            error = "the interval of --repeat is a number from 1 to 99";
            return false;
        }
        cycle = std::atoi(mode.c_str() + slash + 1);
        mode.resize(slash);
    }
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
        t.nCycle = 1;
        t.sDay = ",1,2,3,4,5";
    } else if (mode == "weekly" && parts.size() <= 2) {
        t.sMode = "weekly";
        std::string days = parts.size() == 2 ? parts[1] : std::to_string(start.nWeekday);
        for (const std::string& day : SplitList(days, ','))
            if (!IsNumber(day, 0, 6)) {
                error = "weekly days are digits 0 (Sunday) to 6 (Saturday), e.g. weekly:1,3,5";
                return false;
            }
        t.sDay = "," + days;
    } else if (mode == "monthly" && parts.size() == 2) {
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
bool ParseReminder(const std::string& text, const char* mode, const TaskRecord& t,
                   ReminderRecord& r, std::string& error) {
    r = ReminderRecord{};
    r.sMode = mode;
    const char unit = text.empty() ? '\0' : text.back();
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
    if (!ParseDateInput(text, r.tTime, hasTime, error)) {
        error = "a reminder is 15m, 2h or 1d before the start, or a date with a time: " + error;
        return false;
    }
    r.sView = "absolute";
    return true;
}

}  // namespace

bool ApplyTaskOptions(TaskRecord& t, const Args& args,
                      std::vector<std::unique_ptr<ReminderRecord>>& reminders, std::string& error) {
    if (auto title = args.Value("title")) t.sTitle = *title;
    if (auto notes = args.Value("notes")) t.sNotes = *notes;
    if (auto project = args.Value("project")) t.sProject = *project;
    if (auto context = args.Value("context")) t.sContext = *context;
    if (args.Has("tag")) {
        t.vTags.clear();
        for (const std::string& list : args.Values("tag"))
            for (const std::string& tag : SplitList(list, ','))
                if (!tag.empty()) t.vTags.push_back(tag);
    }
    if (auto priority = args.Value("priority")) {
        if (!IsNumber(*priority, 0, 9)) {
            error = "--priority takes 0 to 9";
            return false;
        }
        t.nPriority = std::atoi(priority->c_str());
    }

    const UnixTime oldStart = t.tStartAt;
    bool startTimed = false, deadlineTimed = false;
    if (args.Has("no-start")) t.tStartAt = 0;
    if (auto start = args.Value("start");
        start && !ParseDateInput(*start, t.tStartAt, startTimed, error))
        return false;
    if (args.Has("no-deadline")) t.tEndAt = 0;
    if (auto deadline = args.Value("deadline");
        deadline && !ParseDateInput(*deadline, t.tEndAt, deadlineTimed, error))
        return false;
    if (args.Has("all-day"))
        t.bAllDay = 1;
    else if (args.Has("timed") || startTimed || deadlineTimed)
        t.bAllDay = 0;
    if (t.tStartAt && t.tEndAt && t.tStartAt > t.tEndAt) {
        error = "the start is later than the deadline";
        return false;
    }
    if (t.tStartAt != oldStart) {
        RetimeReminders(t, oldStart);
        if (HasRuleEnd(t) && t.tEndsOn < t.tStartAt) t.tEndsOn = 0;
    }

    if (args.Has("no-repeat")) ClearRule(t);
    if (auto rule = args.Value("repeat")) {
        if (!t.tStartAt) {
            error = "a repeating task needs a start (--start)";
            return false;
        }
        if (!ParseRule(*rule, t, error)) return false;
        DropAbsoluteReminders(t);
    }
    if (auto until = args.Value("repeat-until")) {
        if (t.sMode.empty()) {
            error = "--repeat-until needs a repeat rule";
            return false;
        }
        bool hasTime = false;
        if (!ParseDateInput(*until, t.tEndsOn, hasTime, error)) return false;
        if (t.tEndsOn < t.tStartAt) {
            error = "the repetition ends before the start";
            return false;
        }
    }
    if (!t.tStartAt) ClearRule(t);

    if (args.Has("no-reminders")) t.vReminders.clear();
    for (const char* option : {"remind", "email-remind"}) {
        for (const std::string& text : args.Values(option)) {
            auto reminder = std::make_unique<ReminderRecord>();
            if (!ParseReminder(text, option[0] == 'r' ? "popup" : "email", t, *reminder, error))
                return false;
            if (!t.sMode.empty() && reminder->sView == "absolute") {
                error = "a repeating task takes reminders before its start only (15m, 2h, 1d)";
                return false;
            }
            t.vReminders.push_back(reminder.get());
            reminders.push_back(std::move(reminder));
        }
    }
    if (t.vReminders.size() > kMaxReminders) {
        error = "a task has at most 5 reminders";
        return false;
    }
    return true;
}

}  // namespace wexo::cli
