/*
 * Checks the start and deadline labels a task row shows, and the rules for which boxes a task may
 * be dragged or moved to. A table of LabelCase rows feeds one parameterized test. For each row it
 * fixes the time zone and a manual clock, builds a PlanningDay, fills a TaskRecord from the row,
 * and compares the text and tone from StartLabel and DeadlineLabel. A second, plain test calls
 * CanDragTask and CanMoveTask on a plain, an assigned, a repeating and an occurrence task.
 */
#include <gtest/gtest.h>

#include "domain/task_labels.h"
#include "planning_support.h"

using namespace wexo;
using namespace wexo::test;

namespace {

// A local date and time; a year of 0 for none.
struct When {
    // Fields stay zero unless a row sets them, so a date-only When passes hour and minute 0 to
    // Local; the all-day rows rely on this.
    int y = 0, m = 0, d = 0, h = 0, mi = 0;
    // An unset When gives 0, which the test writes into tStartAt or tEndAt; the nothing-set row
    // expects no label from it.
    UnixTime Time() const { return y ? Local(y, m, d, h, mi) : 0; }
};

// One table row holds the box the row is drawn in, the task's start, deadline and flags, and the
// expected text and tone of each label. An empty text can still carry a tone, as in the all-day
// rows for Today.
struct LabelCase {
    const char* name;
    Box box;
    When start;
    When end;
    bool allDay;
    bool repeating;
    const char* startText;
    LabelTone startTone;
    const char* deadlineText;
    LabelTone deadlineTone;
};

// Prints only the row's name, so gtest names a failing parameter by it instead of dumping the
// struct's bytes.
std::ostream& operator<<(std::ostream& os, const LabelCase& c) {
    return os << c.name;
}

class TimeLabels : public testing::TestWithParam<LabelCase> {
protected:
    // Runs once before the suite, so every row is compared against the English label texts.
    static void SetUpTestSuite() { UseEnglishTexts(); }
};

// Now: Wednesday 2024-05-15 14:00 in Shanghai.
TEST_P(TimeLabels, shouldShowTheStartAndTheDeadlineAsTheRowDrawsThem) {
    const LabelCase& c = GetParam();
    // The zone and the manual clock are installed before PlanningDay::FromNow is called and before
    // any Local value is read.
    ScopedTimeZone tz("Asia/Shanghai");
    ManualClock clock(Local(2024, 5, 15, 14, 0));
    ScopedClock scoped(clock);
    PlanningDay day;
    ASSERT_EQ(PlanningDay::FromNow(day), WX_OK);
    TaskRecord t;
    t.tStartAt = c.start.Time();
    t.tEndAt = c.end.Time();
    t.bAllDay = c.allDay ? 1 : 0;
    // Any non-empty sMode makes the task repeating; the last row expects such a task to get
    // neither label, even in Scheduled.
    if (c.repeating) t.sMode = "daily";

    // StartLabel takes the box and DeadlineLabel does not. The same start drawn in Today shows its
    // time, but drawn in Next it shows its date.
    TimeLabel start, deadline;
    ASSERT_EQ(StartLabel(t, c.box, day, start), WX_OK);
    ASSERT_EQ(DeadlineLabel(t, day, deadline), WX_OK);

    EXPECT_EQ(start.sText, c.startText);
    EXPECT_EQ(start.tone, c.startTone);
    EXPECT_EQ(deadline.sText, c.deadlineText);
    EXPECT_EQ(deadline.tone, c.deadlineTone);
}

using T = LabelTone;
// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, TimeLabels, testing::Values(
    LabelCase{"nothing set", Box::Next, When{}, When{}, true, false, "", T::None, "", T::None},
    LabelCase{"due today at 17:30", Box::Next, When{}, When{2024, 5, 15, 17, 30}, false, false, "", T::None, "due (17:30)", T::Orange},
    LabelCase{"due today, all day", Box::Next, When{}, When{2024, 5, 15}, true, false, "", T::None, "due", T::Orange},
    LabelCase{"due in 3 days", Box::Next, When{}, When{2024, 5, 18}, true, false, "", T::None, "3d left", T::Blue},
    LabelCase{"due in 14 days", Box::Next, When{}, When{2024, 5, 29}, true, false, "", T::None, "14d left", T::Blue},
    LabelCase{"due in 20 days", Box::Next, When{}, When{2024, 6, 4}, true, false, "", T::None, "06/04", T::Grey},
    LabelCase{"due next year", Box::Next, When{}, When{2025, 1, 4}, true, false, "", T::None, "2025", T::Grey},
    LabelCase{"overdue", Box::Next, When{}, When{2024, 5, 14, 23, 59}, false, false, "", T::None, "overdue", T::Orange},
    LabelCase{"started yesterday", Box::Today, When{2024, 5, 14}, When{}, true, false, "05/14", T::Orange, "", T::None},
    LabelCase{"started last year", Box::Today, When{2023, 12, 30}, When{}, true, false, "2023", T::Orange, "", T::None},
    LabelCase{"today, all day, in Today", Box::Today, When{2024, 5, 15}, When{}, true, false, "", T::Blue, "", T::None},
    LabelCase{"today at 9:00 (past), in Today", Box::Today, When{2024, 5, 15, 9}, When{}, false, false, "09:00", T::Orange, "", T::None},
    LabelCase{"today at 18:15, in Today", Box::Today, When{2024, 5, 15, 18, 15}, When{}, false, false, "18:15", T::Blue, "", T::None},
    LabelCase{"today at 18:15, in Next", Box::Next, When{2024, 5, 15, 18, 15}, When{}, false, false, "05/15", T::Blue, "", T::None},
    LabelCase{"tomorrow, all day, in Scheduled", Box::Scheduled, When{2024, 5, 16}, When{}, true, false, "", T::Blue, "", T::None},
    LabelCase{"tomorrow at 8:05, in Scheduled", Box::Scheduled, When{2024, 5, 16, 8, 5}, When{}, false, false, "08:05", T::Blue, "", T::None},
    LabelCase{"next week, in Scheduled", Box::Scheduled, When{2024, 5, 22}, When{}, true, false, "05/22", T::Blue, "", T::None},
    LabelCase{"next year, in Scheduled", Box::Scheduled, When{2025, 2, 1}, When{}, true, false, "2025", T::Blue, "", T::None},
    LabelCase{"repeating rule in Scheduled", Box::Scheduled, When{2024, 5, 20}, When{}, true, true, "", T::None, "", T::None}));
// clang-format on

TEST(DragAndMoveRules, shouldFollowTheBoxAndTheKindOfTask) {
    // A task with one assignment entry may still be dragged to Next, but not to Waiting For or
    // Completed, and it may not be moved from Next to Inbox.
    AssignItem assignment{"a@example.com", "", "t", ""};
    TaskRecord plain, assigned, repeating, occurrence;
    assigned.vAssignItems = {&assignment};
    repeating.sMode = "daily";
    occurrence.sMode = "daily";
    // A repeat number marks one occurrence of the rule, which may be dragged to Scheduled where
    // the bare repeating task may not.
    occurrence.sRepeatNo = "20240515";

    EXPECT_TRUE(CanDragTask(plain, Box::Trash));
    EXPECT_FALSE(CanDragTask(assigned, Box::WaitingFor));
    EXPECT_FALSE(CanDragTask(assigned, Box::Completed));
    EXPECT_TRUE(CanDragTask(assigned, Box::Next));
    EXPECT_FALSE(CanDragTask(repeating, Box::Scheduled));
    EXPECT_TRUE(CanDragTask(occurrence, Box::Scheduled));
    EXPECT_TRUE(CanDragTask(repeating, Box::Today));

    // Moving to the box the task is already in is refused. A repeating task may leave Trash for
    // Scheduled but not for Today.
    EXPECT_FALSE(CanMoveTask(plain, Box::Next, Box::Next));
    EXPECT_TRUE(CanMoveTask(plain, Box::Next, Box::Inbox));
    EXPECT_FALSE(CanMoveTask(assigned, Box::Next, Box::Inbox));
    EXPECT_FALSE(CanMoveTask(repeating, Box::Today, Box::Next));
    EXPECT_TRUE(CanMoveTask(repeating, Box::Trash, Box::Scheduled));
    EXPECT_FALSE(CanMoveTask(repeating, Box::Trash, Box::Today));
    EXPECT_TRUE(CanMoveTask(plain, Box::Completed, Box::Today));
}

}  // namespace
