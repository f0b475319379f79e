/*
 * Checks that tasks survive an export to iCalendar text and a read back, in three time zones. Each
 * test builds tasks in the store "from" under a fixed clock, exports them with TasksForExport and
 * parses the text with IcsToTasks. The first test imports the result into a fresh store "to" and
 * compares every task's IcsState by title, then imports the same tasks into "from" again, where
 * all of them must count as present. The second test checks that the export keeps only the boxes
 * asked for.
 */
#include <gtest/gtest.h>

#include <map>

#include "ical/ics.h"
#include "ics_support.h"
#include "planning/local_time.h"
#include "planning_support.h"

using namespace wexo;
using namespace wexo::test;

namespace {

constexpr UnixTime kNow = 1715940000;  // 2024-05-17 10:00 UTC

// The test fails, and 0 is returned, if MakeLocalTime cannot make the time.
UnixTime Local(int year, int month, int day, int hour = 0, int minute = 0) {
    UnixTime t = 0;
    EXPECT_EQ(MakeLocalTime(year, month, day, hour, minute, 0, t), WX_OK);
    return t;
}

class IcsRoundTrip : public testing::TestWithParam<const char*> {
protected:
    // A fixed clock makes completion and trash times, set relative to kNow, the same on every run.
    void SetUp() override { from.clock.Set(kNow); }

    void Add(TaskRecord task, std::vector<ReminderRecord> reminders = {}) {
        // vReminders holds pointers into the by-value parameter, which lives only until Add
        // returns, so AddTask must be done with them by then.
        for (ReminderRecord& r : reminders) task.vReminders.push_back(&r);
        ASSERT_EQ(from.store->AddTask(task, true), WX_OK) << from.store->LastError();
    }

    // Every rule starts at the same local time, so rules differ only in their repeat fields.
    TaskRecord Rule(const std::string& title, const std::string& mode, int cycle,
                    const std::string& day, const std::string& week, const std::string& date,
                    const std::string& month, UnixTime endsOn = 0) {
        TaskRecord t = Task("", "plan");
        t.sTitle = title;
        t.tStartAt = Local(2024, 1, 31, 8, 30);
        t.bAllDay = 0;
        t.sMode = mode;
        t.nCycle = cycle;
        t.sDay = day;
        t.sWeek = week;
        t.sDate = date;
        t.sMonth = month;
        t.tEndsOn = endsOn;
        return t;
    }

    // States are keyed by title, so each test needs distinct titles.
    std::map<std::string, std::string> States(TaskStore& store) {
        std::map<std::string, std::string> states;
        ForEachTask(store, [&](const TaskRecord& t) { states[t.sTitle] = IcsState(t); });
        return states;
    }

    PlanningStore from{GetParam()};
};

TEST_P(IcsRoundTrip, shouldGiveTheSameTasksInAnEmptyStoreAndNoneTwiceInTheFirst) {
    TaskRecord inbox = Task("", "inbox");
    inbox.sTitle = "Inbox note";
    // The notes hold the characters iCalendar text has to escape (comma, semicolon, backslash,
    // newline) and non-ASCII text.
    inbox.sNotes = "a, b; c\\d\nsecond line 中文 — «quoted»";
    Add(inbox);

    TaskRecord next = Task("", "next");
    next.sTitle = "Pay rent";
    next.nPriority = 3;
    next.vTags = {"bills", "家务", "a\\b"};
    next.sContext = "@home";
    next.sProject = "Flat, 2F; east";
    Add(next);
    for (auto [title, priority, attribute] :
         {std::tuple{"Medium", 2, "next"}, {"Low", 1, "noplan"}, {"Service value", 7, "waiting"}}) {
        TaskRecord t = Task("", attribute);
        t.sTitle = title;
        t.nPriority = priority;
        t.sContext = "office";
        Add(t);
    }

    TaskRecord timed = Task("", "plan");
    timed.sTitle = "Dentist";
    timed.bAllDay = 0;
    timed.tStartAt = Local(2024, 11, 3, 9, 30);  // the day New York leaves daylight saving
    timed.tEndAt = Local(2024, 11, 3, 11, 0);
    // Relative, absolute and e-mail reminders on a day the clock changes in New York.
    Add(timed, {{"popup", "relative", timed.tStartAt - 900, 0, "", ""},
                {"popup", "absolute", Local(2024, 11, 2, 20, 0), 0, "", ""},
                {"email", "relative", timed.tStartAt - 86400, 0, "", ""}});

    TaskRecord allDay = Task("", "plan");
    allDay.sTitle = "Holiday";
    allDay.tStartAt = Local(2024, 3, 10);
    allDay.tEndAt = Local(2024, 3, 11);
    Add(allDay, {{"email", "absolute", Local(2024, 3, 9, 18), 0, "", ""}});

    Add(Rule("Every other day", "daily", 2, "", "", "", "", Local(2024, 6, 30)));
    Add(Rule("Gym", "weekly", 2, ",1,3,5", "", "", ""));
    Add(Rule("Standup", "weekly", 1, ",1,2,3,4,5", "", "", "", Local(2024, 12, 31)));
    Add(Rule("Rent day", "monthly", 1, "", "", "-1", ""));
    Add(Rule("Mid month", "monthly", 3, "", "", "15", ""));
    Add(Rule("Last Friday", "monthly", 1, "5", "-1", "", ""));
    Add(Rule("Leap day", "yearly", 1, "", "", "29", "1"));
    // A cycle of 0 and an unknown mode must come back unchanged, too.
    Add(Rule("Never hits", "weekly", 0, ",2", "", "", ""));
    Add(Rule("Unknown mode", "hourly", 1, "", "", "", "", kNoRuleEnd));
    TaskRecord allDayRule = Rule("Bins out", "weekly", 1, ",4", "", "", "", Local(2025, 1, 2));
    allDayRule.bAllDay = 1;
    allDayRule.tStartAt = Local(2024, 1, 4);
    // An all-day rule with a relative alarm one hour before its local midnight.
    Add(allDayRule, {{"popup", "relative", allDayRule.tStartAt - 3600, 0, "", ""}});

    TaskRecord done = Task("", "next");
    done.sTitle = "Filed taxes";
    done.tCompleted = kNow - 7200;
    Add(done);
    TaskRecord trashed = Task("", "noplan");
    trashed.sTitle = "Old flyer";
    trashed.tTrashed = kNow - 3600;
    Add(trashed);

    std::string text;
    std::size_t exported = 0;
    // An empty box list exports every task, completed and trashed included, so the count equals
    // the number of titles.
    ASSERT_EQ(TasksForExport(*from.store, {}, text, exported), WX_OK);
    const auto before = States(*from.store);
    ASSERT_EQ(exported, before.size());

    std::vector<IcsTask> tasks;
    IcsNote fault;
    std::vector<IcsNote> notes;
    ASSERT_TRUE(IcsToTasks(text, tasks, fault, notes)) << fault.nLine << ": " << fault.sReason;
    // gtest builds the message only when the expectation fails, so front() is never reached on an
    // empty vector.
    EXPECT_TRUE(notes.empty()) << notes.front().nLine << ": " << notes.front().sReason;

    PlanningStore to{GetParam()};
    std::size_t added = 0, present = 0;
    ASSERT_EQ(ImportTasks(*to.store, tasks, added, present), WX_OK) << to.store->LastError();
    EXPECT_EQ(added, exported);
    EXPECT_EQ(present, 0u);
    const auto after = States(*to.store);
    for (const auto& [title, state] : before)
        EXPECT_EQ(after.count(title) ? after.at(title) : "", state);
    ForEachTask(*to.store, [](const TaskRecord& t) { EXPECT_EQ(t.sStatusLog, "ADD") << t.sTitle; });

    // The same file again where it came from adds nothing.
    ASSERT_EQ(ImportTasks(*from.store, tasks, added, present), WX_OK);
    EXPECT_EQ(added, 0u);
    // Every task is found already there, so present equals the export count.
    EXPECT_EQ(present, exported);
    EXPECT_EQ(States(*from.store), before);
}

TEST_P(IcsRoundTrip, shouldExportOnlyTheBoxesAskedFor) {
    TaskRecord inbox = Task("", "inbox");
    inbox.sTitle = "In the inbox";
    Add(inbox);
    TaskRecord next = Task("", "next");
    next.sTitle = "Next one";
    Add(next);
    TaskRecord trashed = Task("", "next");
    trashed.sTitle = "Thrown away";
    trashed.tTrashed = kNow;
    Add(trashed);
    std::string text;
    std::size_t count = 0;
    // Only Next and Trash are asked for: the trashed task is exported as CANCELLED and the inbox
    // task not at all.
    ASSERT_EQ(TasksForExport(*from.store, {Box::Next, Box::Trash}, text, count), WX_OK);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(text.find("In the inbox"), std::string::npos);
    EXPECT_NE(text.find("SUMMARY:Next one"), std::string::npos);
    EXPECT_NE(text.find("STATUS:CANCELLED"), std::string::npos);
}

// gtest names may not hold '/', so "America/New_York" becomes "America_New_York".
INSTANTIATE_TEST_SUITE_P(Zones, IcsRoundTrip,
                         testing::Values("UTC", "Asia/Shanghai", "America/New_York"),
                         [](const testing::TestParamInfo<const char*>& p) {
                             std::string name = p.param;
                             for (char& c : name)
                                 if (c == '/') c = '_';
                             return name;
                         });

}  // namespace
