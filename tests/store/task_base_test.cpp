// The service's copies of tasks that the merge of local changes starts from.
#include "store_fixture.h"

namespace {

// A task as the service sends it, with a tag and a reminder.
struct ServiceTask {
    // The reminder is a member so that task.vReminders can point at it for as long as the
    // ServiceTask exists.
    ReminderRecord reminder{"popup", "absolute", 1800000000, 0, "", ""};
    TaskRecord task;

    explicit ServiceTask(const std::string& id) {
        task.sId = id;
        task.sTitle = "from the service";
        // Notes holding a newline, a colon and a semicolon must come back unchanged from the
        // stored base copy.
        task.sNotes = "line one\nline: two; 3";
        task.sAttribute = "next";
        task.tCreated = 1000;
        task.tUpdated = 2000;
        task.tEndsOn = -1;
        // The empty tag is kept as an entry of its own and must reappear in the base copy.
        task.vTags = {"home", ""};
        task.vReminders = {&reminder};
    }
};

class TaskBaseTest : public StoreTest {
protected:
    // Reads the base of the occurrence with an empty repeat number. A failed read fails the test
    // and shows the store's last error.
    TaskBase Base(const std::string& id) {
        TaskBase base;
        EXPECT_EQ(store->ReadTaskBase({id, ""}, base), WX_OK) << store->LastError();
        return base;
    }
};

}  // namespace

TEST_F(TaskBaseTest, shouldKeepTheCopyATaskHadBeforeItsFirstLocalChange) {
    ServiceTask service("t");
    // The task is applied as the service's revision 7.
    ASSERT_EQ(store->ApplyServiceTask(service.task, 7), WX_OK);
    // Unchanged here, the task is its own base.
    TaskBase before = Base("t");
    EXPECT_EQ(before.nRevision, 7);
    EXPECT_TRUE(before.bCopy);
    EXPECT_EQ(before.copy.sTitle, "from the service");

    clock.Advance(60);
    TaskRecord edited = *Find("t");
    edited.sTitle = "edited here";
    edited.vTags = {"work"};
    edited.vReminders.clear();
    // This is the first local edit after the service copy. The base keeps the copy and revision
    // from before it, while tEdited follows the latest local change, the completion at kNow + 120.
    ASSERT_EQ(store->ModifyTask(edited, true), WX_OK);
    clock.Advance(60);
    ASSERT_EQ(store->CompleteTask("t", "", true, true), WX_OK);

    const TaskBase base = Base("t");
    EXPECT_EQ(base.nRevision, 7);
    EXPECT_EQ(base.tEdited, kNow + 120);
    ASSERT_TRUE(base.bCopy);
    EXPECT_EQ(base.copy.sTitle, "from the service");
    EXPECT_EQ(base.copy.sNotes, "line one\nline: two; 3");
    EXPECT_EQ(base.copy.tEndsOn, -1);
    EXPECT_EQ(base.copy.tCompleted, 0);
    EXPECT_EQ(base.copy.vTags, (std::vector<std::string>{"home", ""}));
    ASSERT_EQ(base.copy.vReminders.size(), 1u);
    EXPECT_EQ(base.copy.vReminders[0]->tTime, 1800000000);
    EXPECT_EQ(base.copy.vReminders[0]->sView, "absolute");
    EXPECT_EQ(base.copy.vReminders[0]->sTaskId, "t");
}

TEST_F(TaskBaseTest, shouldKnowNoCopyForATaskAddedHere) {
    TaskRecord t;
    t.sTitle = "new";
    ASSERT_EQ(store->AddTask(t, true), WX_OK);
    t.sTitle = "newer";
    ASSERT_EQ(store->ModifyTask(t, true), WX_OK);
    const TaskBase base = Base(t.sId);
    // A task added here has no service copy, so the base reports bCopy false and revision 0, with
    // tEdited at the add time kNow.
    EXPECT_FALSE(base.bCopy);
    EXPECT_EQ(base.nRevision, 0);
    EXPECT_EQ(base.tEdited, kNow);
}

// The service's deletion or Trash takes the time of the merge here: the
// copy the merge starts from must still be the service's.
TEST_F(TaskBaseTest, shouldKeepTheServicesCopyWhereTheStoredTaskDiffersFromIt) {
    ServiceTask service("t");
    ASSERT_EQ(store->ApplyServiceTask(service.task, 1), WX_OK);
    clock.Advance(3600);
    ServiceTask deleted("t");
    deleted.task.tDeleted = 5000;
    ASSERT_EQ(store->ApplyServiceTask(deleted.task, 2), WX_OK);
    // The second apply records the deletion at the clock's time, kNow + 3600, rather than the
    // service's 5000, and files the task as removed. The base below still holds 5000 at revision
    // 2.
    EXPECT_EQ(Find("t")->tDeleted, kNow + 3600);
    EXPECT_EQ(store->RemovedTasks().count({"t", ""}), 1u);

    const TaskBase base = Base("t");
    EXPECT_EQ(base.nRevision, 2);
    ASSERT_TRUE(base.bCopy);
    EXPECT_EQ(base.copy.tDeleted, 5000);
}

TEST_F(TaskBaseTest, shouldStoreAMergedTaskMarkedWithTheServicesCopyAsItsBase) {
    ServiceTask service("t");
    ASSERT_EQ(store->ApplyServiceTask(service.task, 1), WX_OK);
    TaskRecord edited = *Find("t");
    edited.sNotes = "local notes";
    ASSERT_EQ(store->ModifyTask(edited, true), WX_OK);

    ServiceTask newer("t");
    newer.task.sTitle = "newer title";
    newer.task.tTrashed = 4000;
    TaskRecord merged = newer.task;
    merged.sNotes = "local notes";
    // Stores merged as the task, marked MOD, and newer.task as its base at revision 3. The base's
    // notes therefore stay the service's, not the local ones.
    ASSERT_EQ(store->StoreMergedTask(merged, newer.task, 3), WX_OK);

    const TaskRecord* stored = Find("t");
    EXPECT_EQ(stored->sStatusLog, "MOD");
    EXPECT_EQ(stored->sTitle, "newer title");
    EXPECT_EQ(stored->tTrashed, 4000);
    // The service's trashed time of 4000 files the stored task under TrashTasks.
    EXPECT_EQ(store->TrashTasks().count({"t", ""}), 1u);
    EXPECT_EQ(TaskRow("t").at("status_log"), "MOD");
    const TaskBase base = Base("t");
    EXPECT_EQ(base.nRevision, 3);
    EXPECT_EQ(base.copy.sTitle, "newer title");
    EXPECT_EQ(base.copy.sNotes, "line one\nline: two; 3");

    // After a reload everything reads back the same.
    Reopen();
    // Local notes come back from the task table and the title from the base, so both were written
    // to the database.
    EXPECT_EQ(Find("t")->sNotes, "local notes");
    EXPECT_EQ(Base("t").copy.sTitle, "newer title");
}

TEST_F(TaskBaseTest, shouldWriteNoLinkRowsForServiceTasksThatHaveNone) {
    TaskRecord plain;
    plain.sId = "plain";
    plain.sTitle = "no links";
    ASSERT_EQ(store->ApplyServiceTask(plain, 1), WX_OK);
    ServiceTask linked("linked");
    ASSERT_EQ(store->ApplyServiceTask(linked.task, 1), WX_OK);
    // Links replaced by none go from the file too.
    TaskRecord unlinked = linked.task;
    unlinked.vTags.clear();
    unlinked.vReminders.clear();
    // Revision 2 carries no tags and no reminders, so the link rows written for revision 1 must be
    // deleted, not left behind.
    ASSERT_EQ(store->ApplyServiceTask(unlinked, 2), WX_OK);
    EXPECT_TRUE(Rows("SELECT * FROM task_tag;").empty());
    EXPECT_TRUE(Rows("SELECT * FROM reminder;").empty());
    EXPECT_TRUE(Find("linked")->vTags.empty());
    EXPECT_EQ(store->ReminderCount(), 0u);
}

TEST_F(TaskBaseTest, shouldLeaveTheTablesOfOlderVersionsAloneUntilUsed) {
    // A fresh schema has no task_base table. The first service apply creates it, and ResetStore
    // drops it again.
    EXPECT_TRUE(Rows("SELECT name FROM sqlite_master WHERE name = 'task_base';").empty());
    ServiceTask service("t");
    ASSERT_EQ(store->ApplyServiceTask(service.task, 1), WX_OK);
    EXPECT_EQ(Rows("SELECT name FROM sqlite_master WHERE name = 'task_base';").size(), 1u);
    store->ResetStore();
    EXPECT_TRUE(Rows("SELECT name FROM sqlite_master WHERE name = 'task_base';").empty());
    ServiceTask again("t");  // the first one points at links the wipe freed
    ASSERT_EQ(store->ApplyServiceTask(again.task, 4), WX_OK) << store->LastError();
    EXPECT_EQ(Base("t").nRevision, 4);
}
