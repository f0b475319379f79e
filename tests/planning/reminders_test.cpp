/*
 * Tests the reminder helpers: moving reminders when a task's start changes, dropping absolute
 * ones, the English lines that describe a task's popup reminders, and ReminderCheck. ReminderCheck
 * reads a PlanningStore at the moment its manual clock is set to and returns the tasks whose popup
 * reminders fall in that minute. Times come from Local inside a ScopedTimeZone, so each case fixes
 * its zone before it builds any time. The due-reminder cases also show that a repeating task gets
 * temporary occurrences, counted by TemporaryCount and never written to the store, and that a day
 * already stored as an occurrence is left to that occurrence.
 */
#include <gtest/gtest.h>

#include "planning/planning_result.h"
#include "planning/reminders.h"
#include "planning_support.h"

using namespace wexo;
using namespace wexo::test;

namespace {

// Moving the start from ten to ten plus an hour shifts the "relative" and "days" reminders by that
// hour, so the popup set 900 s ahead lands at ten + 2700. The "absolute" one keeps its time.
TEST(RetimeReminders, shouldMoveRelativeRemindersWithTheStartAndKeepAbsoluteOnes) {
    const UnixTime ten = 1715767200;  // 2024-05-15 10:00 UTC
    ReminderRecord relative{"popup", "relative", ten - 900, 0, "t", ""};
    ReminderRecord other{"email", "days", ten - 86400, 0, "t", ""};
    ReminderRecord absolute{"popup", "absolute", ten - 5000, 0, "t", ""};
    TaskRecord t = Task("t", "plan");
    t.vReminders = {&relative, &other, &absolute};

    t.tStartAt = ten + 3600;
    RetimeReminders(t, ten);
    EXPECT_EQ(relative.tTime, ten + 3600 - 900);
    EXPECT_EQ(other.tTime, ten + 3600 - 86400);
    EXPECT_EQ(absolute.tTime, ten - 5000);
    EXPECT_EQ(t.vReminders.size(), 3u);

    // With no start (zero), reminders tied to the start are removed rather than moved, so only the
    // absolute one stays in the list.
    t.tStartAt = 0;
    RetimeReminders(t, ten + 3600);
    EXPECT_EQ(t.vReminders, std::vector<ReminderRecord*>{&absolute});
    EXPECT_EQ(absolute.tTime, ten - 5000);
}

TEST(DropAbsoluteReminders, shouldKeepOnlyRemindersThatFollowTheStart) {
    ReminderRecord relative{"popup", "relative", 1, 0, "t", ""};
    ReminderRecord absolute{"popup", "absolute", 2, 0, "t", ""};
    ReminderRecord absoluteMail{"email", "absolute", 3, 0, "t", ""};
    TaskRecord t = Task("t", "plan");
    t.vReminders = {&absolute, &relative, &absoluteMail};
    // Only the "absolute" view is dropped, whatever the channel, and the remaining reminder keeps
    // its place.
    DropAbsoluteReminders(t);
    EXPECT_EQ(t.vReminders, std::vector<ReminderRecord*>{&relative});
}

// One reminder and its expected line. For the absolute view, ahead is the reminder's own time, and
// the test writes it over the computed one.
struct LineCase {
    const char* view;
    std::int64_t ahead;  // seconds before the start; absolute: the time itself
    const char* line;
};

std::ostream& operator<<(std::ostream& os, const LineCase& c) {
    return os << c.line;
}

class ReminderLine : public testing::TestWithParam<LineCase> {};

// The clock sits five days before the start in the same year, so no line here carries a year. A
// reminder 90 s ahead reads "1 minutes ahead", so minutes are whole minutes rounded down. The
// absolute case prints Shanghai time, eight hours ahead of UTC.
TEST_P(ReminderLine, shouldDescribeTheReminder) {
    UseEnglishTexts();
    ScopedTimeZone tz("Asia/Shanghai");
    ManualClock clock(Local(2024, 5, 15, 9, 0));
    ScopedClock scoped(clock);
    const LineCase& c = GetParam();
    TaskRecord t = Task("t", "plan");
    t.tStartAt = Local(2024, 5, 20, 10, 0);
    ReminderRecord r{"popup", c.view, t.tStartAt - c.ahead, 0, "t", ""};
    if (std::string(c.view) == "absolute") r.tTime = c.ahead;
    t.vReminders = {&r};
    std::vector<std::string> lines;
    ASSERT_EQ(ReminderLines(t, lines), WX_OK);
    EXPECT_EQ(lines, std::vector<std::string>{c.line});
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    English, ReminderLine,
    testing::Values(LineCase{"relative", 15 * 60, "15 minutes ahead"}, LineCase{"relative", 90 * 60, "90 minutes ahead"},
                    LineCase{"relative", 2 * 3600, "2 hours ahead"}, LineCase{"relative", 48 * 3600, "2 days ahead"},
                    LineCase{"relative", 0, "at start time "}, LineCase{"relative", 90, "1 minutes ahead"},
                    LineCase{"absolute", 1716195600, "05-20 17:00"}));  // 2024-05-20 09:00 UTC
// clang-format on

TEST(ReminderLines, shouldListPopupRemindersInTimeOrderWithTheYearWhenItDiffers) {
    UseEnglishTexts();
    ScopedTimeZone tz("Asia/Shanghai");
    ManualClock clock(Local(2024, 5, 15, 9, 0));
    ScopedClock scoped(clock);
    TaskRecord t = Task("t", "plan");
    t.tStartAt = Local(2024, 5, 20, 10, 0);
    ReminderRecord late{"popup", "relative", t.tStartAt - 600, 0, "t", ""};
    ReminderRecord mail{"email", "relative", t.tStartAt - 3600, 0, "t", ""};
    ReminderRecord lastYear{"popup", "absolute", Local(2023, 12, 31, 23, 5), 0, "t", ""};
    ReminderRecord early{"popup", "relative", t.tStartAt - 86400, 0, "t", ""};
    t.vReminders = {&late, &mail, &lastYear, &early};
    std::vector<std::string> lines;
    ASSERT_EQ(ReminderLines(t, lines), WX_OK);
    // Lines come in time order: first the 2023 absolute reminder, shown with its year because the
    // clock is in 2024, then 86400 s ahead as "1 days ahead", then 600 s as "10 minutes ahead".
    // The email reminder gives no line.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"2023-12-31 23:05", "1 days ahead", "10 minutes ahead"}));

    // A single time the C library cannot convert fails the whole call.
    lastYear.tTime = kUnconvertible;
    EXPECT_EQ(ReminderLines(t, lines), WX_E_TIME_CONVERT);
}

// A store in Asia/Kolkata, whose offset is five and a half hours, with a ReminderCheck reading it.
// DueAt sets the shared clock, runs the check and returns each due task as "id/repeatNo".
class DueReminderTest : public testing::Test {
protected:
    DueReminderTest() : env("Asia/Kolkata"), check(*env.store) {}

    std::vector<std::string> DueAt(UnixTime t) {
        env.clock.Set(t);
        std::vector<const TaskRecord*> due;
        EXPECT_EQ(check.DueReminders(due), WX_OK);
        std::vector<std::string> ids;
        for (const TaskRecord* task : due) ids.push_back(task->sId + "/" + task->sRepeatNo);
        return ids;
    }

    PlanningStore env;
    ReminderCheck check;
};

// The two reminders fall at 9:45:00 and 9:45:20, the same minute, and the task is listed once. One
// second before or after that minute, nothing is due.
TEST_F(DueReminderTest, shouldFireOnlyInTheReminderMinute) {
    TaskRecord t = Task("t", "plan");
    t.tStartAt = Local(2024, 5, 15, 10, 0);
    ReminderRecord popup{"popup", "relative", t.tStartAt - 900, 0, "", ""};
    ReminderRecord sameMinute{"popup", "absolute", t.tStartAt - 880, 0, "", ""};
    t.vReminders = {&popup, &sameMinute};
    env.Add(t);
    using V = std::vector<std::string>;
    EXPECT_EQ(DueAt(Local(2024, 5, 15, 9, 44, 59)), V{});
    EXPECT_EQ(DueAt(Local(2024, 5, 15, 9, 45, 0)), V{"t/"});
    EXPECT_EQ(DueAt(Local(2024, 5, 15, 9, 45, 59)), V{"t/"});
    EXPECT_EQ(DueAt(Local(2024, 5, 15, 9, 46, 0)), V{});
}

// A reminder set after the end (14:00 against a 12:00 end) fires at the end. The stored reminder's
// time is moved to 12:00, so it does not fire again at 14:00.
TEST_F(DueReminderTest, shouldFireAReminderSetAfterTheDeadlineAtTheDeadline) {
    TaskRecord t = Task("t", "plan");
    t.tStartAt = Local(2024, 5, 15, 9, 0);
    t.tEndAt = Local(2024, 5, 15, 12, 0);
    ReminderRecord late{"popup", "absolute", Local(2024, 5, 15, 14, 0), 0, "", ""};
    t.vReminders = {&late};
    const TaskRecord* stored = env.Add(t);
    EXPECT_EQ(DueAt(Local(2024, 5, 15, 12, 0, 30)), std::vector<std::string>{"t/"});
    EXPECT_EQ(stored->vReminders[0]->tTime, Local(2024, 5, 15, 12, 0));
    EXPECT_TRUE(DueAt(Local(2024, 5, 15, 14, 0, 30)).empty());
}

// Email reminders are never listed, even inside their own minute: 9:50:10 for a reminder 600 s
// before a 10:00 start.
TEST_F(DueReminderTest, shouldNeverFireEmailReminders) {
    TaskRecord t = Task("t", "plan");
    t.tStartAt = Local(2024, 5, 15, 10, 0);
    ReminderRecord mail{"email", "relative", t.tStartAt - 600, 0, "", ""};
    t.vReminders = {&mail};
    env.Add(t);
    EXPECT_TRUE(DueAt(Local(2024, 5, 15, 9, 50, 10)).empty());
}

// Daily every two days from 1 May: 15 May is 14 days later, an even count, so the 7:50 reminder is
// due as occurrence "20240515" and is held as one temporary. 16 May is an off day, and that check
// leaves no temporaries. Across all of this, neither the store's active tasks nor its reminder
// count grows.
TEST_F(DueReminderTest,
       shouldFireARepeatingTasksReminderEveryDayTheRuleHitsWithoutStoringAnything) {
    TaskRecord t = Task("daily", "plan");
    t.sMode = "daily";
    t.nCycle = 2;
    t.tStartAt = Local(2024, 5, 1, 8, 0);
    ReminderRecord before{"popup", "relative", t.tStartAt - 600, 0, "", ""};
    t.vReminders = {&before};
    env.Add(t);
    const size_t tasks = env.store->ActiveTasks().size();
    const size_t reminders = env.store->ReminderCount();

    EXPECT_EQ(DueAt(Local(2024, 5, 15, 7, 50, 20)), std::vector<std::string>{"daily/20240515"});
    EXPECT_EQ(check.TemporaryCount(), 1u);
    EXPECT_TRUE(DueAt(Local(2024, 5, 16, 7, 50, 20)).empty());  // an off day
    EXPECT_EQ(check.TemporaryCount(), 0u);
    EXPECT_EQ(DueAt(Local(2024, 5, 17, 7, 50, 20)), std::vector<std::string>{"daily/20240517"});
    EXPECT_EQ(env.store->ActiveTasks().size(), tasks);
    EXPECT_EQ(env.store->ReminderCount(), reminders);
    // Clear empties the temporaries kept from the last check.
    check.Clear();
    EXPECT_EQ(check.TemporaryCount(), 0u);
}

// With an occurrence for 15 May already stored, that occurrence is the one listed, and no
// temporary occurrence is built for that day.
TEST_F(DueReminderTest, shouldLeaveADayWithAStoredOccurrenceToThatOccurrence) {
    TaskRecord t = Task("daily", "plan");
    t.sMode = "daily";
    t.nCycle = 1;
    t.tStartAt = Local(2024, 5, 1, 8, 0);
    ReminderRecord before{"popup", "relative", t.tStartAt - 600, 0, "", ""};
    t.vReminders = {&before};
    env.Add(t);
    TaskRecord occurrence = t;
    occurrence.sMode.clear();
    occurrence.sRepeatNo = "20240515";
    occurrence.tStartAt = Local(2024, 5, 15, 8, 0);
    // The stored occurrence's reminder sits ten minutes before its own start, at 7:50 on 15 May.
    before.tTime = occurrence.tStartAt - 600;
    env.Add(occurrence);
    EXPECT_EQ(DueAt(Local(2024, 5, 15, 7, 50, 20)), std::vector<std::string>{"daily/20240515"});
    EXPECT_EQ(check.TemporaryCount(), 0u);
}

TEST_F(DueReminderTest, shouldFailTheCheckOnAnUnconvertibleReminderTime) {
    TaskRecord t = Task("t", "plan");
    ReminderRecord broken{"popup", "absolute", kUnconvertible, 0, "", ""};
    t.vReminders = {&broken};
    env.Add(t);
    env.clock.Set(Local(2024, 5, 15, 9, 0));
    // The list starts non-empty, so the check shows that a failed call leaves it empty.
    std::vector<const TaskRecord*> due = {nullptr};
    EXPECT_EQ(check.DueReminders(due), WX_E_TIME_CONVERT);
    EXPECT_TRUE(due.empty());
}

}  // namespace
