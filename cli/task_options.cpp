/*
 * Reads the task options shared by add and edit into a TaskRecord, in the order the fields depend
 * on each other. First come the plain text fields and tags, then start, deadline and the all-day
 * flag, then the repeat rule and its end, then reminders. SplitList and IsNumber parse the tag
 * lists and the priority. Each step either changes the record or stops with an error text, so a
 * false return can leave the record partly changed; add works on a new record and edit on a copy.
 */
#include "task_options.h"

#include <cstdlib>

#include "domain/date_text.h"
#include "domain/task_text.h"
#include "planning/local_time.h"
#include "planning/reminders.h"
#include "planning/repeat_rule.h"

namespace wexo::cli {

namespace {

// Keeps empty parts: "a,,b" gives "a", "" and "b", and an empty text gives one empty part. The
// caller drops the empty ones.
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

// strtol must consume the whole text, so "5x" fails, while leading spaces or a sign pass, e.g.
// "+3". A value strtol clamps on overflow fails the range test.
bool IsNumber(const std::string& text, int low, int high) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return *end == '\0' && value >= low && value <= high;
}

}  // namespace

bool ApplyTaskOptions(TaskRecord& t, const Args& args,
                      std::vector<std::unique_ptr<ReminderRecord>>& reminders, std::string& error) {
    if (auto title = args.Value("title")) t.sTitle = *title;
    if (auto notes = args.Value("notes")) t.sNotes = *notes;
    if (auto project = args.Value("project")) t.sProject = *project;
    if (auto context = args.Value("context")) t.sContext = *context;
    // Any --tag replaces the whole tag list: --tag a,b --tag c gives a, b and c.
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

    // The old start is kept so relative reminders can be shifted by the same amount.
    const UnixTime oldStart = t.tStartAt;
    bool startTimed = false, deadlineTimed = false;
    // --no-start clears the start first, so a --start given with it still sets one.
    if (args.Has("no-start")) t.tStartAt = 0;
    if (auto start = args.Value("start");
        start && !ParseDateText(*start, t.tStartAt, startTimed, error))
        return false;
    if (args.Has("no-deadline")) t.tEndAt = 0;
    if (auto deadline = args.Value("deadline");
        deadline && !ParseDateText(*deadline, t.tEndAt, deadlineTimed, error))
        return false;
    // --all-day wins over --timed and over a typed time. Otherwise --timed or a typed time makes
    // the task timed, and with none of these the flag keeps its value.
    if (args.Has("all-day"))
        t.bAllDay = 1;
    else if (args.Has("timed") || startTimed || deadlineTimed)
        t.bAllDay = 0;
    if (t.tStartAt && t.tEndAt && t.tStartAt > t.tEndAt) {
        error = "the start is later than the deadline";
        return false;
    }
    // Moving the start moves relative reminders and drops a rule end that now falls before it.
    if (t.tStartAt != oldStart) {
        RetimeReminders(t, oldStart);
        if (HasRuleEnd(t) && t.tEndsOn < t.tStartAt) t.tEndsOn = 0;
    }

    // --no-repeat is applied before --repeat, so giving both replaces the rule.
    if (args.Has("no-repeat")) ClearRule(t);
    if (auto rule = args.Value("repeat")) {
        if (!t.tStartAt) {
            error = "a repeating task needs a start (--start)";
            return false;
        }
        if (!ParseRuleText(*rule, t, error)) return false;
        DropAbsoluteReminders(t);
    }
    if (auto until = args.Value("repeat-until")) {
        if (t.sMode.empty()) {
            error = "--repeat-until needs a repeat rule";
            return false;
        }
        bool hasTime = false;
        if (!ParseDateText(*until, t.tEndsOn, hasTime, error)) return false;
        if (t.tEndsOn < t.tStartAt) {
            error = "the repetition ends before the start";
            return false;
        }
    }
    // A task left with no start, as after --no-start, loses any rule.
    if (!t.tStartAt) ClearRule(t);

    if (args.Has("no-reminders")) t.vReminders.clear();
    for (const char* option : {"remind", "email-remind"}) {
        for (const std::string& text : args.Values(option)) {
            auto reminder = std::make_unique<ReminderRecord>();
            // The option's first letter picks the kind: remind gives popup and email-remind gives
            // email.
            if (!ParseReminderText(text, option[0] == 'r' ? "popup" : "email", t, *reminder, error))
                return false;
            if (!t.sMode.empty() && reminder->sView == "absolute") {
                error = "a repeating task takes reminders before its start only (15m, 2h, 1d)";
                return false;
            }
            // The task keeps a raw pointer while ownership moves to the caller's vector, which
            // must outlive the task's use of it.
            t.vReminders.push_back(reminder.get());
            reminders.push_back(std::move(reminder));
        }
    }
    return CheckKeepable(t, error);
}

}  // namespace wexo::cli
