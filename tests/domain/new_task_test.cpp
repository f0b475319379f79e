/*
 * Tests how a new task is shaped by the box it is made in. ApplyNewTaskDefaults sets the
 * attribute, the all-day flag and the start from the box. BoxOfNewTask places a task by its start
 * and its repeat rule. BoxAttribute gives the attribute of a box, or nullptr when the box has
 * none.
 */
#include <gtest/gtest.h>

#include "domain/new_task.h"
#include "planning_support.h"

using namespace wexo;
using namespace wexo::test;

namespace {

// One row of the table: the box, the attribute expected, and the expected start given as a day
// offset from the clock's local date.
struct DefaultsCase {
    Box box;
    const char* attribute;
    int startDayOffset;  // -1: no start
};

class NewTaskDefaults : public testing::TestWithParam<DefaultsCase> {};

// A task made in a box gets the box's attribute and the start the box
// implies, also on the day daylight saving time begins.
TEST_P(NewTaskDefaults, shouldTakeTheAttributeAndTheStartOfTheBox) {
    const DefaultsCase& c = GetParam();
    ScopedTimeZone tz("America/New_York");
    // With the clock at 23:30 on 9 March, Today's start is the 9th. Scheduled's start, the 10th,
    // is the day the clocks jump from 2 to 3 a.m., so a fixed 24 hours added to midnight would
    // miss it.
    ManualClock clock(Local(2024, 3, 9, 23, 30));  // the night before the clocks go forward
    ScopedClock scoped(clock);
    TaskRecord t;
    // The start, the all-day flag and the title are preset to show which fields the defaults
    // overwrite and which they keep. Boxes without a start must clear 12345 to 0.
    t.tStartAt = 12345;
    t.bAllDay = 0;
    t.sTitle = "kept";

    ASSERT_EQ(ApplyNewTaskDefaults(c.box, t), WX_OK);

    EXPECT_EQ(t.sAttribute, c.attribute);
    EXPECT_EQ(t.bAllDay, 1);
    EXPECT_EQ(t.sTitle, "kept");
    // An offset of -1 expects no start (0); otherwise it expects local midnight of the 9th plus
    // the offset.
    EXPECT_EQ(t.tStartAt, c.startDayOffset < 0 ? 0 : Local(2024, 3, 9 + c.startDayOffset));
}

INSTANTIATE_TEST_SUITE_P(Boxes, NewTaskDefaults,
                         testing::Values(DefaultsCase{Box::Inbox, "inbox", -1},
                                         DefaultsCase{Box::Today, "plan", 0},
                                         DefaultsCase{Box::Next, "next", -1},
                                         DefaultsCase{Box::Scheduled, "plan", 1},
                                         DefaultsCase{Box::Someday, "noplan", -1},
                                         DefaultsCase{Box::WaitingFor, "waiting", -1},
                                         DefaultsCase{Box::Completed, "inbox", -1},
                                         DefaultsCase{Box::Trash, "inbox", -1}));

TEST(NewTaskBox, shouldFollowTheStartAndTheRule) {
    ScopedTimeZone tz("Asia/Kolkata");
    ManualClock clock(Local(2024, 5, 15, 10));
    ScopedClock scoped(clock);
    PlanningDay day;
    ASSERT_EQ(PlanningDay::FromNow(day), WX_OK);
    TaskRecord t;
    // A task with no start and no rule goes to Inbox. A start late on the current local day gives
    // Today, but a repeat rule moves that same start to Scheduled, as does a start on the next
    // day.
    EXPECT_EQ(BoxOfNewTask(t, day), Box::Inbox);
    t.tStartAt = Local(2024, 5, 15, 23, 59);
    EXPECT_EQ(BoxOfNewTask(t, day), Box::Today);
    t.sMode = "daily";
    EXPECT_EQ(BoxOfNewTask(t, day), Box::Scheduled);
    t.sMode.clear();
    t.tStartAt = Local(2024, 5, 16);
    EXPECT_EQ(BoxOfNewTask(t, day), Box::Scheduled);
}

TEST(BoxAttributes, shouldBeDefinedForTheSixOpenBoxesOnly) {
    // Indexed by the Box value. The last two values have no attribute, and BoxAttribute returns
    // nullptr for them.
    const char* expected[] = {"inbox",  "plan",    "next",  "plan",
                              "noplan", "waiting", nullptr, nullptr};
    for (int b = 0; b < kBoxCount; ++b) {
        const char* attribute = BoxAttribute(static_cast<Box>(b));
        if (expected[b])
            EXPECT_STREQ(attribute, expected[b]) << b;
        else
            EXPECT_EQ(attribute, nullptr) << b;
    }
}

}  // namespace
