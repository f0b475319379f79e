/*
 * Checks the two box-wide actions, archiving completed tasks and emptying the trash, against a
 * store seeded with three completed tasks, two trashed tasks and one open task. The fixture sets
 * the clock first, so the stamps the actions write can be matched exactly through raw SQL. The
 * tests check the returned count, the in-memory box lists and the stored columns. They also check
 * that a failure partway through leaves both the file and memory unchanged.
 */
#include <gtest/gtest.h>

#include "domain/box_actions.h"
#include "planning_support.h"

using namespace wexo;
using namespace wexo::test;

namespace {

class BoxActions : public testing::Test {
protected:
    BoxActions() {
        // The clock is set before seeding, so any stamp an action writes equals 1715940000, the
        // value the SQL checks below compare against. The seeded completion and trash stamps are
        // earlier values.
        env.clock.Set(1715940000);
        for (const char* id : {"done1", "done2", "done3"}) {
            TaskRecord t = Task(id, "next");
            t.tCompleted = 1715900000;
            env.Add(t);
        }
        for (const char* id : {"bin1", "bin2"}) {
            TaskRecord t = Task(id, "next");
            t.tTrashed = 1715900000;
            env.Add(t);
        }
        env.Add(Task("open", "next"));
    }

    // Counts task rows that match a raw SQL condition through SqlProbe, so the checks see the
    // stored columns rather than the in-memory lists.
    std::size_t Rows(const std::string& where) {
        return SqlProbe(*env.store).Rows("SELECT id FROM task WHERE " + where + ";").size();
    }

    PlanningStore env{"UTC"};
};

TEST_F(BoxActions, shouldArchiveEveryCompletedTaskAndMarkItForSync) {
    std::size_t count = 0;
    ASSERT_EQ(ArchiveCompleted(*env.store, count), WX_OK);
    EXPECT_EQ(count, 3u);
    EXPECT_TRUE(env.store->CompletedTasks().empty());
    EXPECT_EQ(env.store->RemovedTasks().size(), 3u);
    // All three rows carry the same archive stamp and the 'ACH' status log. The two trashed tasks
    // are not touched by archiving.
    EXPECT_EQ(Rows("archived = 1715940000 AND status_log = 'ACH'"), 3u);
    EXPECT_EQ(env.store->TrashTasks().size(), 2u);
}

TEST_F(BoxActions, shouldDeleteEveryTaskOfTheTrashForGood) {
    std::size_t count = 0;
    ASSERT_EQ(EmptyTrash(*env.store, count), WX_OK);
    EXPECT_EQ(count, 2u);
    EXPECT_TRUE(env.store->TrashTasks().empty());
    // Emptying the trash stamps both rows with the clock value and 'DEL', and leaves the three
    // completed tasks in place.
    EXPECT_EQ(Rows("deleted = 1715940000 AND status_log = 'DEL'"), 2u);
    EXPECT_EQ(env.store->CompletedTasks().size(), 3u);
}

// One refused change leaves every task where it was, in the file and in
// memory.
TEST_F(BoxActions, shouldChangeNothingWhenOneTaskCannotBeChanged) {
    // The trigger aborts any update to one task in each box. The updates to the other tasks in the
    // same action must therefore be undone for the checks below to hold.
    ASSERT_TRUE(
        SqlProbe(*env.store)
            .Exec("CREATE TRIGGER refuse BEFORE UPDATE ON task WHEN NEW.id IN ('done3', 'bin2') "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    // count starts at 99, so the test shows that the failing action resets it to 0 rather than
    // leaving it untouched.
    std::size_t count = 99;
    EXPECT_EQ(ArchiveCompleted(*env.store, count), WX_E_SQL_EXEC);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(env.store->CompletedTasks().size(), 3u);
    EXPECT_EQ(Rows("archived != 0"), 0u);
    EXPECT_EQ(Rows("status_log != ''"), 0u);

    EXPECT_EQ(EmptyTrash(*env.store, count), WX_E_SQL_EXEC);
    EXPECT_EQ(env.store->TrashTasks().size(), 2u);
    EXPECT_EQ(Rows("deleted != 0"), 0u);
    // The file was checked above; this loop checks that the status log held in memory also stays
    // empty for the trashed tasks.
    for (const auto& [key, task] : env.store->TrashTasks()) EXPECT_EQ(task->sStatusLog, "");
}

TEST_F(BoxActions, shouldDoNothingForAnEmptyBox) {
    std::size_t count = 0;
    // The first call empties Completed. The second finds nothing, still returns WX_OK and sets
    // count to 0.
    ASSERT_EQ(ArchiveCompleted(*env.store, count), WX_OK);
    ASSERT_EQ(ArchiveCompleted(*env.store, count), WX_OK);
    EXPECT_EQ(count, 0u);
}

}  // namespace
