/*
 * Exercises MoveToBox and DropOnBox on a PlanningStore with a settable clock and time zone.
 * MoveToBox sets a task's attribute and dates for the target box, retimes reminders that follow
 * the start, logs "MOD", saves, and calls its refresh callback once. When the save fails, the
 * record must stay as it was and no refresh may happen. DropOnBox decides from the source and
 * target box whether to complete, trash, reopen or move, calling the window's commands through
 * RecordingCommands. Before moving a generated repeat occurrence, it stores it. Each result is
 * checked both in memory and in the task and reminder rows.
 */
#include <gtest/gtest.h>

#include "planning/box_moves.h"
#include "planning/planning_result.h"
#include "planning_support.h"

using namespace wexo;
using namespace wexo::test;

namespace {

// Wall-clock fields passed to Local; hour and minute default to midnight.
struct Moment {
    int y, m, d, h = 0, mi = 0;
};

// One move: the task's all-day flag and dates, the target box, and the attribute and dates
// expected afterwards; nullopt means no date.
struct MoveCase {
    const char* name;
    const char* zone;
    Moment now;
    bool allDay;
    std::optional<Moment> start;
    std::optional<Moment> end;
    Box target;
    const char* attribute;
    std::optional<Moment> newStart;
    std::optional<Moment> newEnd;
};

std::ostream& operator<<(std::ostream& os, const MoveCase& c) {
    return os << c.name;
}

// No date is 0, both when set on the task and when expected back.
UnixTime TimeOf(const std::optional<Moment>& m) {
    return m ? Local(m->y, m->m, m->d, m->h, m->mi) : 0;
}

class MoveToBoxRules : public testing::TestWithParam<MoveCase> {};

TEST_P(MoveToBoxRules, shouldRewriteAttributeAndDatesAndSave) {
    const MoveCase& c = GetParam();
    PlanningStore env(c.zone);
    env.clock.Set(TimeOf(c.now));
    TaskRecord t = Task("t", "next");
    t.bAllDay = c.allDay ? 1 : 0;
    t.tStartAt = TimeOf(c.start);
    t.tEndAt = TimeOf(c.end);
    TaskRecord* stored = env.Add(t);
    ASSERT_NE(stored, nullptr);
    // The callback counts refreshes; exactly one must follow a successful move.
    int refreshes = 0;

    ASSERT_EQ(MoveToBox(*env.store, *stored, c.target, [&] { ++refreshes; }), WX_OK);

    EXPECT_EQ(stored->sAttribute, c.attribute);
    EXPECT_EQ(stored->tStartAt, TimeOf(c.newStart));
    EXPECT_EQ(stored->tEndAt, TimeOf(c.newEnd));
    EXPECT_EQ(stored->sStatusLog, "MOD");
    EXPECT_EQ(refreshes, 1);
    // Reading the row back proves the move was saved, not only changed in memory.
    const std::vector<SProperty> rows = SqlProbe(*env.store).Rows("SELECT start_at, end_at, attribute FROM task WHERE id = 't';");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("start_at"), std::to_string(TimeOf(c.newStart)));
    EXPECT_EQ(rows[0].at("end_at"), std::to_string(TimeOf(c.newEnd)));
    EXPECT_EQ(rows[0].at("attribute"), c.attribute);
}

// Now for the Today, Next, Waiting for, Someday and Inbox cases. Timed tasks go to Today at the
// next full hour, so 10:15 gives 11:00, and a deadline that this start passes becomes 12:00.
// All-day tasks keep their time of day, or take midnight if they had no start. Next and Waiting
// for clear the start but keep even a passed deadline, Someday clears both dates, and Inbox clears
// the start.
const Moment kMorning{2024, 5, 15, 10, 15};
// Now for the Scheduled cases: the task moves to tomorrow, at 23:00 for a timed task and at
// midnight for an all-day one. A later deadline stays. An all-day deadline moves to the new day
// and keeps 18:00. A deadline the new start passes becomes 23:59.
const Moment kLate{2024, 5, 15, 23, 30};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Targets, MoveToBoxRules,
    testing::Values(
        MoveCase{"all-day without start to Today", "UTC", kMorning, true, std::nullopt, std::nullopt, Box::Today, "plan", Moment{2024, 5, 15, 0, 0}, std::nullopt},
        MoveCase{"all-day keeps its time of day", "Asia/Shanghai", kMorning, true, Moment{2024, 5, 2, 7, 45}, std::nullopt, Box::Today, "plan", Moment{2024, 5, 15, 7, 45}, std::nullopt},
        MoveCase{"timed to Today: next full hour", "Asia/Kolkata", kMorning, false, Moment{2024, 5, 20, 8, 0}, std::nullopt, Box::Today, "plan", Moment{2024, 5, 15, 11, 0}, std::nullopt},
        MoveCase{"timed to Today passes its deadline", "UTC", kMorning, false, Moment{2024, 5, 14, 8, 0}, Moment{2024, 5, 15, 9, 0}, Box::Today, "plan", Moment{2024, 5, 15, 11, 0}, Moment{2024, 5, 15, 12, 0}},
        MoveCase{"to Scheduled at 23:30", "UTC", kLate, false, Moment{2024, 5, 15, 9, 0}, Moment{2024, 5, 15, 12, 0}, Box::Scheduled, "plan", Moment{2024, 5, 16, 23, 0}, Moment{2024, 5, 16, 23, 59}},
        MoveCase{"to Scheduled at 23:30 in Shanghai", "Asia/Shanghai", kLate, false, std::nullopt, Moment{2024, 5, 20, 12, 0}, Box::Scheduled, "plan", Moment{2024, 5, 16, 23, 0}, Moment{2024, 5, 20, 12, 0}},
        MoveCase{"all-day deadline keeps its time", "UTC", kLate, true, std::nullopt, Moment{2024, 5, 15, 18, 0}, Box::Scheduled, "plan", Moment{2024, 5, 16, 0, 0}, Moment{2024, 5, 16, 18, 0}},
        MoveCase{"to Scheduled at month end", "UTC", {2024, 2, 29, 23, 30}, true, std::nullopt, std::nullopt, Box::Scheduled, "plan", Moment{2024, 3, 1, 0, 0}, std::nullopt},
        MoveCase{"yesterday's deadline to Someday", "UTC", kMorning, false, Moment{2024, 5, 10, 9, 0}, Moment{2024, 5, 14, 17, 0}, Box::Someday, "noplan", std::nullopt, std::nullopt},
        MoveCase{"yesterday's deadline to Next", "UTC", kMorning, false, Moment{2024, 5, 10, 9, 0}, Moment{2024, 5, 14, 17, 0}, Box::Next, "next", std::nullopt, Moment{2024, 5, 14, 17, 0}},
        MoveCase{"today's deadline to Waiting for", "UTC", kMorning, false, std::nullopt, Moment{2024, 5, 15, 0, 0}, Box::WaitingFor, "waiting", std::nullopt, Moment{2024, 5, 15, 0, 0}},
        MoveCase{"to Inbox clears the start", "America/New_York", kMorning, false, Moment{2024, 5, 20, 9, 0}, std::nullopt, Box::Inbox, "inbox", std::nullopt, std::nullopt},
        // 9 March 2024 is followed by New York's 23-hour day.
        MoveCase{"to Scheduled before the 23-hour day", "America/New_York", {2024, 3, 9, 23, 30}, false, std::nullopt, std::nullopt, Box::Scheduled, "plan", Moment{2024, 3, 10, 23, 0}, std::nullopt},
        MoveCase{"to Today on the 25-hour day", "America/New_York", {2024, 11, 3, 22, 30}, false, std::nullopt, std::nullopt, Box::Today, "plan", Moment{2024, 11, 3, 23, 0}, std::nullopt}));
// clang-format on

class MoveStoreTest : public testing::Test {
protected:
    // Now is 15 May 10:15, so a move to Today starts at 11:00 and a move to Scheduled at 16 May
    // 11:00.
    MoveStoreTest() { env.clock.Set(Local(2024, 5, 15, 10, 15)); }

    PlanningStore env;
};

TEST_F(MoveStoreTest, shouldRetimeRelativeRemindersAndDropAPassedRepeatEnd) {
    ReminderRecord relative{"popup", "relative", 0, 0, "t", ""};
    ReminderRecord absolute{"popup", "absolute", Local(2024, 5, 1, 9), 0, "t", ""};
    TaskRecord t = Task("t", "next");
    t.bAllDay = 0;
    t.tStartAt = Local(2024, 5, 20, 9, 0);
    // The 'relative' reminder sits 900 seconds before the start and must keep that gap through
    // each move; the 'absolute' one keeps its fixed time.
    relative.tTime = t.tStartAt - 900;
    t.vReminders = {&relative, &absolute};
    t.sMode = "daily";
    t.nCycle = 1;
    // The rule's last day is today's date; only the later move to Scheduled puts the start past
    // it.
    t.tEndsOn = Local(2024, 5, 15, 0, 0);
    TaskRecord* stored = env.Add(t);
    ASSERT_EQ(MoveToBox(*env.store, *stored, Box::Today, nullptr), WX_OK);

    EXPECT_EQ(stored->tStartAt, Local(2024, 5, 15, 11, 0));
    EXPECT_EQ(stored->tEndsOn, Local(2024, 5, 15, 0, 0));  // the end day is the new start's day
    ASSERT_EQ(stored->vReminders.size(), 2u);
    // 11:00 less 900 seconds gives 10:45.
    EXPECT_EQ(stored->vReminders[0]->tTime, Local(2024, 5, 15, 10, 45));
    EXPECT_EQ(stored->vReminders[1]->tTime, Local(2024, 5, 1, 9));
    const std::vector<SProperty> rows = SqlProbe(*env.store).Rows("SELECT time FROM reminder WHERE view = 'relative';");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("time"), std::to_string(Local(2024, 5, 15, 10, 45)));

    // Scheduled for tomorrow: the rule's last day now lies before the start.
    ASSERT_EQ(MoveToBox(*env.store, *stored, Box::Scheduled, nullptr), WX_OK);
    EXPECT_EQ(stored->tStartAt, Local(2024, 5, 16, 11, 0));
    EXPECT_EQ(stored->tEndsOn, 0);
    // The relative reminder follows the start, to 16 May 10:45.
    EXPECT_EQ(stored->vReminders[0]->tTime, Local(2024, 5, 16, 10, 45));

    // Into Next the start goes, and the relative reminder with it.
    ASSERT_EQ(MoveToBox(*env.store, *stored, Box::Next, nullptr), WX_OK);
    EXPECT_EQ(stored->tStartAt, 0);
    ASSERT_EQ(stored->vReminders.size(), 1u);
    EXPECT_EQ(stored->vReminders[0]->sView, "absolute");
    // The store now holds only the absolute reminder's row.
    EXPECT_EQ(env.store->ReminderCount(), 1u);
}

TEST_F(MoveStoreTest, shouldChangeNothingWhenTheSaveFails) {
    ReminderRecord relative{"popup", "relative", 0, 0, "t", ""};
    TaskRecord t = Task("t", "next");
    t.bAllDay = 0;
    t.tStartAt = Local(2024, 5, 20, 9, 0);
    relative.tTime = t.tStartAt - 900;
    t.vReminders = {&relative};
    TaskRecord* stored = env.Add(t);
    const TaskRecord before = *stored;
    // Kept separately because the vector check below compares reminder pointers, not the times
    // they point at.
    const UnixTime reminderBefore = stored->vReminders[0]->tTime;
    // Without the reminder table, saving the retimed reminder fails, so the move must leave the
    // task, its reminder and the store as they were.
    ASSERT_TRUE(SqlProbe(*env.store).Exec("DROP TABLE reminder;"));
    int refreshes = 0;

    EXPECT_NE(MoveToBox(*env.store, *stored, Box::Today, [&] { ++refreshes; }), WX_OK);

    EXPECT_EQ(stored->sAttribute, before.sAttribute);
    EXPECT_EQ(stored->tStartAt, before.tStartAt);
    EXPECT_EQ(stored->sStatusLog, before.sStatusLog);
    EXPECT_EQ(stored->vReminders, before.vReminders);
    EXPECT_EQ(stored->vReminders[0]->tTime, reminderBefore);
    EXPECT_EQ(refreshes, 0);
    const std::vector<SProperty> rows = SqlProbe(*env.store).Rows("SELECT attribute, start_at FROM task WHERE id = 't';");
    EXPECT_EQ(rows[0].at("attribute"), "next");
}

TEST_F(MoveStoreTest, shouldRefuseClosedBoxesAndUnconvertibleDates) {
    TaskRecord t = Task("t", "next");
    t.tStartAt = kUnconvertible;
    TaskRecord* stored = env.Add(t);
    // Completed is refused as a target, and the Today move fails on kUnconvertible; neither call
    // changes the attribute, start or log.
    EXPECT_EQ(MoveToBox(*env.store, *stored, Box::Completed, nullptr), WX_E_BAD_BOX);
    EXPECT_EQ(MoveToBox(*env.store, *stored, Box::Today, nullptr), WX_E_TIME_CONVERT);
    EXPECT_EQ(stored->sAttribute, "next");
    EXPECT_EQ(stored->tStartAt, kUnconvertible);
    EXPECT_EQ(stored->sStatusLog, "");
}

// The main window's commands, run against the store.
class RecordingCommands : public BoxCommands {
public:
    explicit RecordingCommands(TaskStore& store) : m_store(store) {}

    // The call is logged before failNext is checked, so a failed reopen still appears; the failure
    // returns without touching the store.
    WxResult CmdCompleteTask(TaskRecord& task, bool completed) override {
        calls.push_back(completed ? "complete" : "reopen");
        if (failNext) return WX_E_SQL_EXEC;
        return m_store.CompleteTask(task.sId, task.sRepeatNo, true, completed);
    }
    WxResult CmdTrashTask(TaskRecord& task, bool trashed) override {
        calls.push_back(trashed ? "trash" : "untrash");
        return m_store.TrashTask(task.sId, task.sRepeatNo, true, trashed);
    }
    // Refreshes are only logged, so the expected call lists show where DropOnBox asks for one.
    void RefreshBoxes() override { calls.push_back("refresh"); }

    std::vector<std::string> calls;
    bool failNext = false;

private:
    TaskStore& m_store;
};

// One drop: source and target box, whether the task repeats, the expected outcome and commands in
// order, and the stored attribute, completed state and trashed state afterwards.
struct DropCase {
    const char* name;
    Box current;
    Box target;
    bool repeating;
    DropOutcome outcome;
    std::vector<std::string> calls;
    const char* attribute;
    bool completed;
    bool trashed;
};

std::ostream& operator<<(std::ostream& os, const DropCase& c) {
    return os << c.name;
}

class DropRules : public testing::TestWithParam<DropCase> {};

TEST_P(DropRules, shouldCompleteTrashReopenOrMoveAsTheBoxesSay) {
    const DropCase& c = GetParam();
    PlanningStore env;
    env.clock.Set(Local(2024, 5, 15, 10, 15));
    TaskRecord t = Task("t", "next");
    // A completion or trash time puts the task in that source box; the other source boxes need no
    // setup here.
    if (c.current == Box::Completed) t.tCompleted = Local(2024, 5, 1);
    if (c.current == Box::Trash) t.tTrashed = Local(2024, 5, 1);
    if (c.repeating) {
        t.sMode = "daily";
        t.nCycle = 1;
        t.tStartAt = Local(2024, 5, 1, 8);
    }
    TaskEntry entry{env.Add(t), nullptr};
    RecordingCommands commands(*env.store);
    // Starts as Done, so the Ignored cases show that DropOnBox writes it.
    DropOutcome outcome = DropOutcome::Done;

    // The cases show the rules. A drop on Completed or Trash only completes or trashes, and does
    // nothing if the task is already completed. Leaving Completed or Trash reopens or untrashes,
    // then moves and refreshes. A repeating task is ignored when it leaves Trash or goes from
    // Completed to Trash. A plain move issues only a refresh.
    ASSERT_EQ(DropOnBox(*env.store, entry, c.current, c.target, commands, outcome), WX_OK);

    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(commands.calls, c.calls);
    const TaskRecord* stored = env.Find("t");
    EXPECT_EQ(stored->sAttribute, c.attribute);
    EXPECT_EQ(stored->tCompleted != 0, c.completed);
    EXPECT_EQ(stored->tTrashed != 0, c.trashed);
}

using V = std::vector<std::string>;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    LeftPanel, DropRules,
    testing::Values(
        DropCase{"complete from Next", Box::Next, Box::Completed, false, DropOutcome::Done, V{"complete"}, "next", true, false},
        DropCase{"already completed", Box::Completed, Box::Completed, false, DropOutcome::Done, V{}, "next", true, false},
        DropCase{"trash from Today", Box::Today, Box::Trash, false, DropOutcome::Done, V{"trash"}, "next", false, true},
        DropCase{"out of Completed into Someday", Box::Completed, Box::Someday, false, DropOutcome::Done, V{"reopen", "refresh"}, "noplan", false, false},
        DropCase{"out of Trash into Inbox", Box::Trash, Box::Inbox, false, DropOutcome::Done, V{"untrash", "refresh"}, "inbox", false, false},
        DropCase{"from Completed to Trash", Box::Completed, Box::Trash, false, DropOutcome::Done, V{"trash"}, "next", true, true},
        DropCase{"repeating out of Trash into Today", Box::Trash, Box::Today, true, DropOutcome::Ignored, V{}, "next", false, true},
        DropCase{"repeating out of Completed into Trash", Box::Completed, Box::Trash, true, DropOutcome::Ignored, V{}, "next", true, false},
        DropCase{"repeating out of Completed into Scheduled", Box::Completed, Box::Scheduled, true, DropOutcome::Done, V{"reopen", "refresh"}, "plan", false, false},
        DropCase{"repeating from Next into Today", Box::Next, Box::Today, true, DropOutcome::Done, V{"refresh"}, "plan", false, false}));
// clang-format on

TEST(DropOnBox, shouldStoreAGeneratedOccurrenceBeforeMovingIt) {
    PlanningStore env;
    env.clock.Set(Local(2024, 5, 15, 10, 15));
    TaskRecord t = Task("daily", "plan");
    t.sMode = "daily";
    t.nCycle = 1;
    t.tStartAt = Local(2024, 5, 1, 8);
    env.Add(t);
    std::vector<TaskRecord*> today;
    // On 15 May, the daily task started on 1 May is listed in Today, and ExpandToday shows it as
    // one generated occurrence that is not yet stored.
    ASSERT_EQ(ListBox(*env.store, Box::Today, today), WX_OK);
    std::vector<TaskEntry> display;
    ASSERT_EQ(ExpandToday(*env.store, today, display), WX_OK);
    ASSERT_EQ(display.size(), 1u);
    ASSERT_TRUE(display[0].Generated());
    RecordingCommands commands(*env.store);
    DropOutcome outcome = DropOutcome::Ignored;

    // The drop stores that occurrence with repeat number 20240515, repoints the entry at it, and
    // moves only the occurrence to Next; the series keeps 'plan'.
    ASSERT_EQ(DropOnBox(*env.store, display[0], Box::Today, Box::Next, commands, outcome), WX_OK);

    EXPECT_EQ(outcome, DropOutcome::Done);
    EXPECT_FALSE(display[0].Generated());
    const TaskRecord* occurrence = env.Find("daily", "20240515");
    ASSERT_NE(occurrence, nullptr);
    EXPECT_EQ(display[0].pTask, occurrence);
    EXPECT_EQ(occurrence->sAttribute, "next");
    EXPECT_EQ(occurrence->tStartAt, 0);
    EXPECT_EQ(occurrence->sStatusLog, "MOD");
    EXPECT_EQ(env.Find("daily")->sAttribute, "plan");
}

TEST(DropOnBox, shouldNotMoveATaskThatCouldNotBeReopened) {
    PlanningStore env;
    env.clock.Set(Local(2024, 5, 15, 10, 15));
    TaskRecord t = Task("t", "next");
    t.tCompleted = Local(2024, 5, 1);
    TaskEntry entry{env.Add(t), nullptr};
    RecordingCommands commands(*env.store);
    // The reopen fails, so DropOnBox returns that error and issues neither a move nor a refresh.
    commands.failNext = true;
    DropOutcome outcome = DropOutcome::Done;
    EXPECT_EQ(DropOnBox(*env.store, entry, Box::Completed, Box::Someday, commands, outcome),
              WX_E_SQL_EXEC);
    EXPECT_EQ(env.Find("t")->sAttribute, "next");
    EXPECT_EQ(commands.calls, V{"reopen"});
}

}  // namespace
