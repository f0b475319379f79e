/*
 * Tests DateBucket's placement of times into buckets relative to today, the group modes each box
 * offers, and GroupTasks turning box entries into titled groups. The bucket suite pairs every zone
 * in kZones with each calendar case and checks both week starts. The GroupingTest fixture fixes a
 * Shanghai store at Friday 2024-05-17 10:00. Each test adds records, lists a box with ListBox,
 * wraps the result with EntriesOf and groups it. Shape flattens the groups into one string for
 * comparison.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "planning/grouping.h"
#include "planning/planning_result.h"
#include "planning_support.h"

using namespace wexo;
using namespace wexo::test;

namespace {

// Hour defaults to noon, so date-only cases sit well away from midnight.
struct Day {
    int y, m, d, h = 12, mi = 0;
};

// Expected buckets for t seen from now, under a Monday and a Sunday week start.
struct BucketCase {
    const char* name;
    Day now;
    Day t;
    int mondayWeeks;
    int sundayWeeks;
};

std::ostream& operator<<(std::ostream& os, const BucketCase& c) {
    return os << c.name;
}

class DateBucketInEveryZone : public testing::TestWithParam<std::tuple<const char*, BucketCase>> {};

// The cases give 0 for any time before today, 1 for today and 2 for tomorrow. Seen from a Friday,
// the coming Sunday is 3 under a Monday week start but 4 under a Sunday one. An empty week start
// must behave like Sunday.
TEST_P(DateBucketInEveryZone, shouldPlaceTheTimeInItsBucketForBothWeekStarts) {
    const auto& [zone, c] = GetParam();
    ScopedTimeZone tz(zone);
    ManualClock clock(Local(c.now.y, c.now.m, c.now.d, c.now.h, c.now.mi));
    ScopedClock scoped(clock);
    const UnixTime t = Local(c.t.y, c.t.m, c.t.d, c.t.h, c.t.mi);
    int bucket = -1;
    ASSERT_EQ(DateBucket(t, "Monday", bucket), WX_OK);
    EXPECT_EQ(bucket, c.mondayWeeks) << c.name << ", weeks from Monday";
    ASSERT_EQ(DateBucket(t, "Sunday", bucket), WX_OK);
    EXPECT_EQ(bucket, c.sundayWeeks) << c.name << ", weeks from Sunday";
    ASSERT_EQ(DateBucket(t, "", bucket), WX_OK);
    EXPECT_EQ(bucket, c.sundayWeeks) << c.name << ", no week start set";
}

// clang-format off
const BucketCase kBucketCases[] = {
    {"yesterday 23:59", {2024, 5, 17}, {2024, 5, 16, 23, 59}, 0, 0},
    {"today 00:00", {2024, 5, 17}, {2024, 5, 17, 0, 0}, 1, 1},
    {"today 23:59", {2024, 5, 17, 0, 1}, {2024, 5, 17, 23, 59}, 1, 1},
    {"Friday: Saturday is tomorrow", {2024, 5, 17}, {2024, 5, 18, 9}, 2, 2},
    {"Friday: Sunday", {2024, 5, 17}, {2024, 5, 19, 9}, 3, 4},
    {"Friday: next Monday", {2024, 5, 17}, {2024, 5, 20, 9}, 4, 4},
    {"Friday: Sunday after next", {2024, 5, 17}, {2024, 5, 26, 9}, 4, 5},
    {"Sunday: the Saturday after", {2024, 5, 19}, {2024, 5, 25, 9}, 4, 3},
    {"later this month", {2024, 5, 2}, {2024, 5, 28, 9}, 5, 5},
    {"next week in the next month", {2024, 5, 28}, {2024, 6, 4, 9}, 4, 4},
    {"this week in the next month", {2024, 1, 30}, {2024, 2, 2, 9}, 3, 3},
    {"two months ahead", {2024, 5, 2}, {2024, 7, 1, 9}, 6, 6},
    {"next year, next week", {2024, 12, 30}, {2025, 1, 2, 9}, 6, 6},
    {"year end: Monday after", {2024, 12, 27}, {2024, 12, 30, 9}, 4, 4},
    {"year end: the Sunday", {2024, 12, 27}, {2024, 12, 29, 9}, 3, 4},
    {"leap day", {2024, 2, 27}, {2024, 2, 29, 9}, 3, 3},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Calendar, DateBucketInEveryZone,
                         testing::Combine(testing::ValuesIn(kZones),
                                          testing::ValuesIn(kBucketCases)));

// On New York's 23-hour March 10, 00:30 the next day is tomorrow and 23:30 is still today, so
// buckets follow calendar dates rather than 24-hour spans.
TEST(DateBucket, shouldCountCalendarDaysOverA23HourDay) {
    ScopedTimeZone tz("America/New_York");
    ManualClock clock(Local(2024, 3, 10, 12, 0));
    ScopedClock scoped(clock);
    int bucket = -1;
    ASSERT_EQ(DateBucket(Local(2024, 3, 11, 0, 30), "Monday", bucket), WX_OK);
    EXPECT_EQ(bucket, kBucketTomorrow);
    ASSERT_EQ(DateBucket(Local(2024, 3, 10, 23, 30), "Monday", bucket), WX_OK);
    EXPECT_EQ(bucket, kBucketToday);
    EXPECT_EQ(DateBucket(kUnconvertible, "Monday", bucket), WX_E_TIME_CONVERT);
}

// Next offers neither StartTime nor Project; Inbox, Scheduled, Someday and WaitingFor drop only
// StartTime; Today, Completed and Trash offer all six modes in enum order.
TEST(OfferedGroupModes, shouldLeaveOutStartTimeAndProjectWhereTheBoxHasNoUseForThem) {
    using M = std::vector<GroupBy>;
    const M all = {GroupBy::Default,   GroupBy::Context,  GroupBy::Project,
                   GroupBy::StartTime, GroupBy::Deadline, GroupBy::Priority};
    const M noStart = {GroupBy::Default, GroupBy::Context, GroupBy::Project, GroupBy::Deadline,
                       GroupBy::Priority};
    EXPECT_EQ(OfferedGroupModes(Box::Inbox), noStart);
    EXPECT_EQ(OfferedGroupModes(Box::Scheduled), noStart);
    EXPECT_EQ(OfferedGroupModes(Box::Someday), noStart);
    EXPECT_EQ(OfferedGroupModes(Box::WaitingFor), noStart);
    EXPECT_EQ(OfferedGroupModes(Box::Next),
              (M{GroupBy::Default, GroupBy::Context, GroupBy::Deadline, GroupBy::Priority}));
    EXPECT_EQ(OfferedGroupModes(Box::Today), all);
    EXPECT_EQ(OfferedGroupModes(Box::Completed), all);
    EXPECT_EQ(OfferedGroupModes(Box::Trash), all);
}

class GroupingTest : public testing::Test {
protected:
    GroupingTest() : env("Asia/Shanghai") { env.clock.Set(Local(2024, 5, 17, 10, 0)); }  // a Friday

    TaskRecord* Add(TaskRecord t) { return env.Add(std::move(t)); }

    // Returns the record without adding it, so a test can set repeat fields first.
    TaskRecord Planned(const std::string& id, UnixTime start, UnixTime end = 0) {
        TaskRecord t = Task(id, "plan");
        t.tStartAt = start;
        t.tEndAt = end;
        return t;
    }

    // A failing GroupTasks is recorded by EXPECT_EQ, but whatever groups were produced are still
    // returned.
    std::vector<TaskGroup> Group(Box box, GroupBy mode, const std::vector<TaskEntry>& list,
                                 const char* weekStart = "Monday") {
        std::vector<TaskGroup> groups;
        EXPECT_EQ(GroupTasks(*env.store, box, mode, list, weekStart, groups), WX_OK);
        return groups;
    }

    std::vector<TaskGroup> GroupBox(Box box, GroupBy mode) {
        std::vector<TaskRecord*> list;
        EXPECT_EQ(ListBox(*env.store, box, list), WX_OK);
        return Group(box, mode, EntriesOf(list));
    }

    // "title: id id | title: id"
    static std::string Shape(const std::vector<TaskGroup>& groups) {
        // Each title is followed by a colon, so a group with an empty title starts with ":".
        // Generated entries get an asterisk.
        std::string shape;
        for (const TaskGroup& g : groups) {
            if (!shape.empty()) shape += " | ";
            shape += g.sTitle + ":";
            for (const TaskEntry& e : g.vTasks)
                shape += " " + e.pTask->sId + (e.Generated() ? "*" : "");
        }
        return shape;
    }

    PlanningStore env;
};

// Every box and mode pair gives no groups at all for an empty list, even Inbox, which otherwise
// shows one headerless group.
TEST_F(GroupingTest, shouldGiveNoGroupsForAnEmptyList) {
    for (int box = 0; box < kBoxCount; ++box)
        for (int mode = 0; mode < kGroupByCount; ++mode)
            EXPECT_TRUE(Group(static_cast<Box>(box), static_cast<GroupBy>(mode), {}).empty());
}

// The single group hides its header and lists the newest creation first: 30, 20, then 10.
TEST_F(GroupingTest, shouldShowInboxAsOneHeaderlessGroupNewestFirst) {
    for (int i = 1; i <= 3; ++i) {
        TaskRecord t = Task("i" + std::to_string(i), "inbox");
        t.tCreated = i * 10;
        Add(t);
    }
    const auto groups = GroupBox(Box::Inbox, GroupBy::Default);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_TRUE(groups[0].bHideHeader);
    EXPECT_EQ(Shape(groups), ": i3 i2 i1");
}

// From Friday May 17 with a Monday week start, a Sunday May 19 deadline falls in This Week and a
// June deadline in the next-month group. The groups also carry their bucket numbers.
TEST_F(GroupingTest, shouldGroupTodayByDeadlineOverdueFirstAndNoDeadlineLast) {
    const UnixTime start = Local(2024, 5, 17, 8);
    Add(Planned("none", start));
    Add(Planned("overdue", start, Local(2024, 5, 16, 18)));
    Add(Planned("due-today", start, Local(2024, 5, 17, 18)));
    Add(Planned("due-sunday", start, Local(2024, 5, 19, 18)));
    Add(Planned("due-june", start, Local(2024, 6, 20, 18)));
    const auto groups = GroupBox(Box::Today, GroupBy::Deadline);
    EXPECT_EQ(Shape(groups),
              "Overdue: overdue | Due Today: due-today | Due This Week: due-sunday | "
              "Due Next Month and Later: due-june | No Deadline: none");
    EXPECT_EQ(groups.front().nBucket, kBucketBeforeToday);
    EXPECT_EQ(groups.back().nBucket, kBucketNone);
}

// Repeating tasks form the last group whatever their start; the weekly task starting June 3 stays
// out of the date groups. Default and StartTime give the same shape for Scheduled.
TEST_F(GroupingTest, shouldPutRepeatingTasksLastInScheduled) {
    TaskRecord daily = Planned("daily", Local(2024, 5, 1, 8));
    daily.sMode = "daily";
    daily.nCycle = 1;
    Add(daily);
    Add(Planned("tomorrow", Local(2024, 5, 18, 9)));
    Add(Planned("monday", Local(2024, 5, 20, 9)));
    Add(Planned("later", Local(2024, 5, 29, 9)));
    TaskRecord weekly = Planned("weekly", Local(2024, 6, 3, 8));
    weekly.sMode = "weekly";
    weekly.nCycle = 1;
    weekly.sDay = "1";
    Add(weekly);
    EXPECT_EQ(Shape(GroupBox(Box::Scheduled, GroupBy::Default)),
              "Tomorrow: tomorrow | Next Week: monday | This Month: later | Repeat : daily weekly");
    EXPECT_EQ(Shape(GroupBox(Box::Scheduled, GroupBy::StartTime)),
              "Tomorrow: tomorrow | Next Week: monday | This Month: later | Repeat : daily weekly");
}

// Listed contexts come first in name order, Errands before work before the third name. The deleted
// context "gone" and the unknown "old-name" follow, then tasks without a context. Within a group,
// creation order keeps t0 before t6.
TEST_F(GroupingTest, shouldOrderListedContextsByNameAndUnlistedOnesAfterThem) {
    for (const char* name : {"work", "Errands", "\xE5\xAE\xB6" /* 家 */, "gone"}) {
        auto c = std::make_unique<ContextRecord>();
        c->sName = name;
        if (std::string(name) == "gone") c->tDeleted = 5;
        ASSERT_EQ(env.store->AddContext(std::move(c)), WX_OK);
    }
    const char* contexts[] = {"work", "", "old-name", "\xE5\xAE\xB6", "Errands", "gone", "work"};
    int n = 0;
    for (const char* context : contexts) {
        TaskRecord t = Task("t" + std::to_string(n++), "next");
        t.sContext = context;
        t.tCreated = n;
        Add(t);
    }
    EXPECT_EQ(
        Shape(GroupBox(Box::Next, GroupBy::Context)),
        "Errands: t4 | work: t0 t6 | \xE5\xAE\xB6: t3 | gone: t5 | old-name: t2 | No Context: t1");
}

// The active project House comes before the completed Archive, and tasks without a project come
// last.
TEST_F(GroupingTest, shouldGroupNextByProjectByDefault) {
    auto p = std::make_unique<ProjectRecord>();
    p->sName = "House";
    ASSERT_EQ(env.store->AddProject(std::move(p)), WX_OK);
    auto done = std::make_unique<ProjectRecord>();
    done->sName = "Archive";
    done->tCompleted = 9;
    ASSERT_EQ(env.store->AddProject(std::move(done)), WX_OK);
    TaskRecord a = Task("a", "next");
    a.sProject = "Archive";
    Add(a);
    TaskRecord b = Task("b", "next");
    b.sProject = "House";
    Add(b);
    Add(Task("c", "next"));
    EXPECT_EQ(Shape(GroupBox(Box::Next, GroupBy::Default)),
              "House: b | Archive: a | No Project: c");
}

// A recipient with a stored contact is titled by the contact's name, and one without is titled by
// the address. A task sent to two recipients gets its own group, and tasks assigned to no one come
// last.
TEST_F(GroupingTest, shouldGroupWaitingTasksByRecipientWithMineLast) {
    auto named = std::make_unique<ContactRecord>();
    named->sEmail = "zed@example.com";
    named->sName = "Anna";
    ASSERT_EQ(env.store->AddContact(std::move(named)), WX_OK);
    AssignItem toZed{"zed@example.com", "", "", ""};
    AssignItem toBob{"bob@example.com", "", "", ""};
    TaskRecord mine = Task("mine", "waiting");
    Add(mine);
    TaskRecord zed = Task("zed", "waiting");
    zed.vAssignItems = {&toZed};
    Add(zed);
    TaskRecord bob = Task("bob", "waiting");
    bob.vAssignItems = {&toBob};
    Add(bob);
    TaskRecord both = Task("both", "waiting");
    both.vAssignItems = {&toZed, &toBob};
    Add(both);
    EXPECT_EQ(Shape(GroupBox(Box::WaitingFor, GroupBy::Default)),
              "Send To Anna: zed | Send To bob@example.com: bob | Sent to more than one: both | "
              "Mine : mine");
}

// Groups follow the completion day, newest first, with today titled "Today" and other days as
// year-month-day. Within a day the later completion comes first. Times at 00:05 and 23:59 stay in
// their own days.
TEST_F(GroupingTest, shouldGroupCompletedTasksByDayNewestFirstWithTodayByName) {
    const std::pair<const char*, UnixTime> done[] = {{"today-early", Local(2024, 5, 17, 0, 5)},
                                                     {"today-late", Local(2024, 5, 17, 9, 0)},
                                                     {"may-1", Local(2024, 5, 1, 23, 59)},
                                                     {"new-year", Local(2024, 1, 1, 0, 0)},
                                                     {"may-16", Local(2024, 5, 16, 7, 0)}};
    for (const auto& [id, at] : done) {
        TaskRecord t = Task(id, "next");
        t.tCompleted = at;
        Add(t);
    }
    EXPECT_EQ(Shape(GroupBox(Box::Completed, GroupBy::Default)),
              "Today: today-late today-early | 2024-05-16: may-16 | 2024-05-01: may-1 | "
              "2024-01-01: new-year");
}

// Priorities 3, 2 and 1 become High, Medium and Low, and 0 becomes None. −1 forms a second None
// group after it, and within High, p1 precedes p4 by creation.
TEST_F(GroupingTest, shouldGroupByPriorityHighestFirst) {
    const int priorities[] = {0, 3, 1, 2, 3, -1};
    int n = 0;
    for (int p : priorities) {
        TaskRecord t = Task("p" + std::to_string(n++), "noplan");
        t.nPriority = p;
        t.tCreated = n;
        Add(t);
    }
    EXPECT_EQ(Shape(GroupBox(Box::Someday, GroupBy::Priority)),
              "High: p1 p4 | Medium: p3 | Low: p2 | None: p0 | None: p5");
}

// Default grouping of Today gives one headerless group, while StartTime gives a "Today" group.
// Both keep the asterisk on the generated occurrence.
TEST_F(GroupingTest, shouldKeepTheGeneratedMarkInTheGroups) {
    TaskRecord daily = Planned("daily", Local(2024, 5, 1, 8));
    daily.sMode = "daily";
    daily.nCycle = 1;
    Add(daily);
    Add(Planned("plain", Local(2024, 5, 17, 9)));
    std::vector<TaskRecord*> today;
    ASSERT_EQ(ListBox(*env.store, Box::Today, today), WX_OK);
    std::vector<TaskEntry> display;
    ASSERT_EQ(ExpandToday(*env.store, today, display), WX_OK);
    EXPECT_EQ(Shape(Group(Box::Today, GroupBy::Default, display)), ": daily* plain");
    EXPECT_EQ(Shape(Group(Box::Today, GroupBy::StartTime, display)), "Today: daily* plain");
}

// An out-of-range box (8) and an out-of-range mode (6) both return WX_E_BAD_BOX.
TEST_F(GroupingTest, shouldRefuseUnknownBoxesAndModes) {
    std::vector<TaskGroup> groups;
    EXPECT_EQ(GroupTasks(*env.store, static_cast<Box>(8), GroupBy::Default, {}, "Monday", groups),
              WX_E_BAD_BOX);
    EXPECT_EQ(GroupTasks(*env.store, Box::Today, static_cast<GroupBy>(6), {}, "Monday", groups),
              WX_E_BAD_BOX);
}

}  // namespace
