/*
 * Tests TaskStore's task operations on a fresh database: adding local and service tasks,
 * modifying, completing, trashing, deleting and archiving, and filing tasks into the Active,
 * Completed, Trash and Removed collections. Most tests check both the row, read with TaskRow, and
 * the in-memory record from Find, and several reopen the store to show the rows alone rebuild the
 * records. Others cover rollback when a table is dropped behind the store's back, repeat
 * occurrences kept apart by repeat_no, the saved user profile, wiping, and the generation counter
 * that tells readers which tasks changed.
 */
#include "store_fixture.h"

namespace {

// Builds a task as the service would send it. The "stale" status log shows whether a service add
// clears the mark, and the title includes id and repeat number so occurrences can be told apart.
TaskRecord ServiceTask(const std::string& id, const std::string& repeatNo = "") {
    TaskRecord t;
    t.sId = id;
    t.sRepeatNo = repeatNo;
    t.sTitle = "from the service " + id + repeatNo;
    t.sAttribute = "next";
    t.tCreated = 1000;
    t.tUpdated = 2000;
    t.sStatusLog = "stale";
    return t;
}

}  // namespace

TEST_F(StoreTest, shouldGiveALocalTaskAnIdTimesAndTheAddMark) {
    TaskRecord t;
    t.sTitle = "Buy milk";
    t.sAttribute = "next";
    // With true, the add is local: the store makes the id, stamps created and updated with the
    // clock and sets the ADD mark, writing all of it back into t.
    ASSERT_EQ(store->AddTask(t, true), WX_OK);

    EXPECT_EQ(t.sId.size(), 24u);
    EXPECT_EQ(t.sId.substr(22), "==");
    EXPECT_EQ(t.tCreated, kNow);
    EXPECT_EQ(t.tUpdated, kNow);
    EXPECT_EQ(t.sStatusLog, "ADD");
    const SProperty row = TaskRow(t.sId);
    EXPECT_EQ(row.at("title"), "Buy milk");
    EXPECT_EQ(row.at("status_log"), "ADD");
    EXPECT_EQ(row.at("created"), std::to_string(kNow));
    ASSERT_NE(Find(t.sId), nullptr);
    EXPECT_EQ(store->ActiveTasks().size(), 1u);
}

TEST_F(StoreTest, shouldKeepTheServicesIdAndTimesAndClearTheMark) {
    TaskRecord t = ServiceTask("remote-1");
    // With false, the add comes from the service: the given id and times stay, and the mark is
    // cleared in both record and row.
    ASSERT_EQ(store->AddTask(t, false), WX_OK);
    const TaskRecord* stored = Find("remote-1");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->tCreated, 1000);
    EXPECT_EQ(stored->tUpdated, 2000);
    EXPECT_EQ(stored->sStatusLog, "");
    EXPECT_EQ(TaskRow("remote-1").at("status_log"), "");
}

TEST_F(StoreTest, shouldStoreNoStartTimeForInboxTasks) {
    TaskRecord t;
    t.sTitle = "idea";
    t.sAttribute = "inbox";
    t.tStartAt = kNow + 3600;
    ASSERT_EQ(store->AddTask(t, true), WX_OK);
    // An inbox task's start time is stored as 0 on add and on modify. Once the attribute becomes
    // plan, the given start time is kept.
    EXPECT_EQ(TaskRow(t.sId).at("start_at"), "0");

    t.tStartAt = kNow + 7200;
    ASSERT_EQ(store->ModifyTask(t, true), WX_OK);
    EXPECT_EQ(TaskRow(t.sId).at("start_at"), "0");
    EXPECT_EQ(Find(t.sId)->tStartAt, 0);

    t.sAttribute = "plan";
    t.tStartAt = kNow + 7200;
    ASSERT_EQ(store->ModifyTask(t, true), WX_OK);
    EXPECT_EQ(TaskRow(t.sId).at("start_at"), std::to_string(kNow + 7200));
}

TEST_F(StoreTest, shouldMarkAnEditedUnsyncedTaskModifiedInPlace) {
    TaskRecord t;
    t.sTitle = "draft";
    ASSERT_EQ(store->AddTask(t, true), WX_OK);
    const TaskRecord* address = Find(t.sId);

    clock.Advance(60);
    t.sTitle = "final";
    ASSERT_EQ(store->ModifyTask(t, true), WX_OK);

    // A modify updates the existing record in place, so pointers taken before it stay valid, and
    // an unsynced ADD becomes MOD.
    EXPECT_EQ(Find(t.sId), address);
    EXPECT_EQ(address->sTitle, "final");
    EXPECT_EQ(address->sStatusLog, "MOD");
    EXPECT_EQ(address->tUpdated, kNow);  // a modify writes tUpdated as the record holds it
    EXPECT_EQ(TaskRow(t.sId).at("status_log"), "MOD");
    EXPECT_EQ(TaskRow(t.sId).at("title"), "final");
}

TEST_F(StoreTest, shouldRefuseToModifyATaskTheStoreDoesNotHold) {
    TaskRecord t = ServiceTask("nowhere");
    // An unknown key writes nothing, not even a new row.
    EXPECT_EQ(store->ModifyTask(t, true), WX_ERROR_NOT_FOUND);
    EXPECT_TRUE(Rows("SELECT * FROM task;").empty());
}

TEST_F(StoreTest, shouldTakeACompletedTaskOutOfTheTrashInRowAndRecord) {
    TaskRecord t = ServiceTask("a");
    ASSERT_EQ(store->AddTask(t, false), WX_OK);
    ASSERT_EQ(store->TrashTask("a", "", true, true), WX_OK);
    EXPECT_EQ(store->TrashTasks().size(), 1u);

    clock.Advance(10);
    // Completing a trashed task clears its trashed and deleted times and moves it from TrashTasks
    // to CompletedTasks. Its mark then reads "post".
    ASSERT_EQ(store->CompleteTask("a", "", true, true), WX_OK);

    const SProperty row = TaskRow("a");
    EXPECT_EQ(row.at("completed"), std::to_string(kNow + 10));
    EXPECT_EQ(row.at("trashed"), "0");
    EXPECT_EQ(row.at("deleted"), "0");
    EXPECT_EQ(row.at("status_log"), "post");
    const TaskRecord* stored = Find("a");
    EXPECT_EQ(stored->tTrashed, 0);
    EXPECT_EQ(stored->tCompleted, kNow + 10);
    EXPECT_EQ(store->CompletedTasks().count({"a", ""}), 1u);
    EXPECT_TRUE(store->TrashTasks().empty());
}

TEST_F(StoreTest, shouldReopenIntoTheActiveCollection) {
    TaskRecord t = ServiceTask("a");
    ASSERT_EQ(store->AddTask(t, false), WX_OK);
    const TaskRecord* address = Find("a");
    ASSERT_EQ(store->CompleteTask("a", "", true, true), WX_OK);
    // False as the last argument reopens the task: completed goes back to 0 and the same record
    // returns to ActiveTasks.
    ASSERT_EQ(store->CompleteTask("a", "", true, false), WX_OK);
    EXPECT_EQ(TaskRow("a").at("completed"), "0");
    EXPECT_EQ(store->ActiveTasks().count({"a", ""}), 1u);
    EXPECT_EQ(Find("a"), address);
}

TEST_F(StoreTest, shouldKeepTheServicesCompletionTimeForServiceChanges) {
    TaskRecord t = ServiceTask("a");
    t.tCompleted = 1234;
    ASSERT_EQ(store->AddTask(t, false), WX_OK);
    // False as the third argument makes this the service's change: the completion time 1234 stays
    // and no mark is set.
    ASSERT_EQ(store->CompleteTask("a", "", false, true), WX_OK);
    EXPECT_EQ(TaskRow("a").at("completed"), "1234");
    EXPECT_EQ(TaskRow("a").at("status_log"), "");
}

TEST_F(StoreTest, shouldChangeNothingForAnUnknownTask) {
    TaskRecord t = ServiceTask("a");
    ASSERT_EQ(store->AddTask(t, false), WX_OK);
    // The plus signs turn the lambdas, which capture nothing, into function pointers so the braced
    // list has one type. The archive call names task a with a repeat number it was never stored
    // under, so it finds nothing too.
    for (auto op : {+[](TaskStore& s) { return s.CompleteTask("zz", "", true, true); },
                    +[](TaskStore& s) { return s.TrashTask("zz", "", true, true); },
                    +[](TaskStore& s) { return s.DeleteTask("zz", "", true); },
                    +[](TaskStore& s) { return s.ArchiveTask("a", "20240101", true); }}) {
        EXPECT_EQ(op(*store), WX_ERROR_NOT_FOUND);
    }
    // None of the refused calls touched the one real task.
    EXPECT_EQ(TaskRow("a").at("status_log"), "");
    EXPECT_EQ(store->ActiveTasks().size(), 1u);
}

TEST_F(StoreTest, shouldWriteTheSameDeletionAndArchiveTimesToRowAndRecord) {
    for (const char* id : {"d", "r"}) {
        TaskRecord t = ServiceTask(id);
        ASSERT_EQ(store->AddTask(t, false), WX_OK);
    }
    clock.Advance(5);
    // Delete and archive both use the clock time kNow + 5 in record and row alike, set DEL and
    // ACH, and move the tasks to RemovedTasks.
    ASSERT_EQ(store->DeleteTask("d", "", true), WX_OK);
    ASSERT_EQ(store->ArchiveTask("r", "", true), WX_OK);

    EXPECT_EQ(Find("d")->tDeleted, kNow + 5);
    EXPECT_EQ(TaskRow("d").at("deleted"), std::to_string(kNow + 5));
    EXPECT_EQ(Find("d")->sStatusLog, "DEL");
    EXPECT_EQ(Find("r")->tArchived, kNow + 5);
    EXPECT_EQ(TaskRow("r").at("archived"), std::to_string(kNow + 5));
    EXPECT_EQ(Find("r")->sStatusLog, "ACH");
    EXPECT_EQ(store->RemovedTasks().size(), 2u);
    EXPECT_TRUE(store->ActiveTasks().empty());
}

TEST_F(StoreTest, shouldKeepOccurrencesOfOneTaskApartEverywhere) {
    ReminderRecord first{"popup", "absolute", 111, 0, "", ""};
    ReminderRecord second{"email", "absolute", 222, 0, "", ""};
    // Only the second occurrence has an assignee, so loading must not attach it to the first.
    AssignItem mate{"mate@example.com", "pending", "", ""};
    TaskRecord a = ServiceTask("rep", "20240105");
    a.vTags = {"home"};
    a.vReminders = {&first};
    TaskRecord b = ServiceTask("rep", "20240106");
    b.vTags = {"work", "deep"};
    b.vReminders = {&second};
    b.vAssignItems = {&mate};
    ASSERT_EQ(store->AddTask(a, false), WX_OK);
    ASSERT_EQ(store->AddTask(b, false), WX_OK);

    // Reopening reads tags, reminders and assignees back from the link tables, keyed by id and
    // repeat_no.
    Reopen();

    const TaskRecord* ra = Find("rep", "20240105");
    const TaskRecord* rb = Find("rep", "20240106");
    ASSERT_TRUE(ra && rb);
    EXPECT_EQ(ra->vTags, (std::vector<std::string>{"home"}));
    EXPECT_EQ(rb->vTags, (std::vector<std::string>{"work", "deep"}));
    ASSERT_EQ(ra->vReminders.size(), 1u);
    EXPECT_EQ(ra->vReminders[0]->tTime, 111);
    ASSERT_EQ(rb->vReminders.size(), 1u);
    EXPECT_EQ(rb->vReminders[0]->tTime, 222);
    EXPECT_TRUE(ra->vAssignItems.empty());
    ASSERT_EQ(rb->vAssignItems.size(), 1u);
    EXPECT_EQ(rb->vAssignItems[0]->sContact, "mate@example.com");

    // Completing one occurrence leaves the other one active and its row untouched.
    ASSERT_EQ(store->CompleteTask("rep", "20240105", true, true), WX_OK);
    EXPECT_EQ(store->CompletedTasks().size(), 1u);
    EXPECT_EQ(store->ActiveTasks().size(), 1u);
    EXPECT_EQ(TaskRow("rep", "20240106").at("completed"), "0");
    EXPECT_EQ(Find("rep"), nullptr);  // nothing stored under the bare id
}

TEST_F(StoreTest, shouldKeepRemindersOfANewLocalTaskWithItsNewId) {
    // The reminder has already been sent (bSent 1) and must keep that flag and its time through
    // the add and a reload.
    ReminderRecord fired{"popup", "absolute", kNow - 60, 1, "", ""};
    TaskRecord t;
    t.sTitle = "call";
    t.vReminders = {&fired};
    ASSERT_EQ(store->AddTask(t, true), WX_OK);
    ASSERT_EQ(t.vReminders.size(), 1u);
    // The add replaces the caller's pointer with the store's own reminder, stamped with the
    // generated task id.
    EXPECT_NE(t.vReminders[0], &fired);  // the store keeps its own copy
    EXPECT_EQ(t.vReminders[0]->sTaskId, t.sId);

    Reopen();

    const TaskRecord* stored = Find(t.sId);
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->vReminders.size(), 1u);
    EXPECT_EQ(stored->vReminders[0]->bSent, 1);
    EXPECT_EQ(stored->vReminders[0]->tTime, kNow - 60);
    EXPECT_EQ(store->ReminderCount(), 1u);
}

TEST_F(StoreTest, shouldReplaceLinksOnModifyWithoutLeavingOldOnes) {
    ReminderRecord r1{"popup", "absolute", 1, 0, "", ""};
    ReminderRecord r2{"popup", "absolute", 2, 0, "", ""};
    TaskRecord t = ServiceTask("a");
    t.vReminders = {&r1, &r2};
    t.vTags = {"x", "y"};
    ASSERT_EQ(store->AddTask(t, false), WX_OK);

    // Removing the first reminder pointer from this copy is how the edit drops that reminder.
    TaskRecord edit = *Find("a");  // a copy points at the store's reminders
    edit.vReminders.erase(edit.vReminders.begin());
    edit.vTags = {"z"};
    ASSERT_EQ(store->ModifyTask(edit, true), WX_OK);

    const TaskRecord* stored = Find("a");
    ASSERT_EQ(stored->vReminders.size(), 1u);
    EXPECT_EQ(stored->vReminders[0]->tTime, 2);
    // The dropped reminder is gone from the count and from the reminder table, and the tag table
    // holds only z.
    EXPECT_EQ(store->ReminderCount(), 1u);
    EXPECT_EQ(Rows("SELECT * FROM reminder;").size(), 1u);
    EXPECT_EQ(Rows("SELECT * FROM task_tag;"), (std::vector<SProperty>{{{"tag", "z"}, {"taskid", "a"}, {"repeat_no", ""}}}));
}

TEST_F(StoreTest, shouldLeaveNoRowAndNoRecordWhenALinkWriteFails) {
    // With task_tag gone, the tag write fails and the whole add is undone, leaving no row and no
    // record.
    ASSERT_TRUE(Exec("DROP TABLE task_tag;"));
    TaskRecord t;
    t.sTitle = "tagged";
    t.vTags = {"home"};
    EXPECT_EQ(store->AddTask(t, true), WX_E_SQL_EXEC);
    // The error names the table whose write failed.
    EXPECT_NE(store->LastError().find("task_tag"), std::string::npos) << store->LastError();
    EXPECT_TRUE(Rows("SELECT * FROM task;").empty());
    EXPECT_TRUE(store->ActiveTasks().empty());
}

TEST_F(StoreTest, shouldKeepRowAndRecordAsTheyWereWhenAModifyFails) {
    TaskRecord t = ServiceTask("a");
    ASSERT_EQ(store->AddTask(t, false), WX_OK);
    // With reminder gone, the modify fails on its reminder write, so row and record keep the old
    // title and the empty mark.
    ASSERT_TRUE(Exec("DROP TABLE reminder;"));

    ReminderRecord r{"popup", "absolute", 5, 0, "", ""};
    TaskRecord edit = *Find("a");
    edit.sTitle = "changed";
    edit.vReminders = {&r};
    EXPECT_EQ(store->ModifyTask(edit, true), WX_E_SQL_EXEC);

    EXPECT_EQ(TaskRow("a").at("title"), t.sTitle);
    EXPECT_EQ(TaskRow("a").at("status_log"), "");
    EXPECT_EQ(Find("a")->sTitle, t.sTitle);
    EXPECT_EQ(Find("a")->sStatusLog, "");
}

TEST_F(StoreTest, shouldFileLoadedTasksByTheirState) {
    // A set archived or deleted time files a task as removed, a trashed time as trash even when
    // completed is also set, and a completed time as completed. NULLs count as 0, so "nulls" is
    // active.
    ASSERT_TRUE(Exec(
                  "INSERT INTO task (id, title, completed, trashed, deleted, archived, repeat_no) VALUES "
                  "('open', 't', 0, 0, 0, 0, ''), ('done', 't', 5, 0, 0, 0, ''), ('bin', 't', 5, 6, 0, 0, ''),"
                  "('gone', 't', 0, 6, 7, 0, ''), ('kept', 't', 0, 0, 0, 8, ''), ('nulls', 't', NULL, NULL, NULL, "
                  "NULL, '');"));
    Reopen();
    EXPECT_EQ(store->ActiveTasks().size(), 2u);  // open, nulls
    EXPECT_EQ(store->CompletedTasks().count({"done", ""}), 1u);
    EXPECT_EQ(store->TrashTasks().count({"bin", ""}), 1u);
    EXPECT_EQ(store->RemovedTasks().size(), 2u);
    const TaskRecord* nulls = Find("nulls");
    EXPECT_EQ(nulls->tCompleted, 0);
    EXPECT_EQ(nulls->tEndsOn, -1);
    EXPECT_EQ(nulls->nPriority, -1);
    EXPECT_EQ(nulls->bAllDay, 0);
}

TEST_F(StoreTest, shouldFileByKindAndRefreshOnlyASetDeletionTime) {
    TaskRecord t = ServiceTask("a");
    t.tCompleted = 10;
    t.tTrashed = 20;
    ASSERT_EQ(store->AddTask(t, false), WX_OK);
    TaskRecord* stored = Find("a");
    EXPECT_EQ(store->TrashTasks().size(), 1u);

    // kFileByCompleted moves the record to CompletedTasks although it is trashed. kFileRemoved
    // moves it to RemovedTasks and restamps tDeleted with the clock only when it is already
    // nonzero, so 0 stays 0 and 1 becomes kNow.
    ASSERT_EQ(store->FileTask("a", "", stored, kFileByCompleted), WX_OK);
    EXPECT_EQ(store->CompletedTasks().size(), 1u);
    ASSERT_EQ(store->FileTask("a", "", stored, kFileRemoved), WX_OK);
    EXPECT_EQ(stored->tDeleted, 0);
    stored->tDeleted = 1;
    ASSERT_EQ(store->FileTask("a", "", stored, kFileRemoved), WX_OK);
    EXPECT_EQ(stored->tDeleted, kNow);
    EXPECT_EQ(store->RemovedTasks().size(), 1u);
    // Filing moves the same record between collections without replacing it.
    EXPECT_EQ(Find("a"), stored);

    TaskRecord stranger = ServiceTask("a");
    // A record other than the one the store holds under the key is refused even though its id
    // matches.
    EXPECT_EQ(store->FileTask("a", "", &stranger, kFileByState), WX_ERROR_NOT_FOUND);
}

TEST_F(StoreTest, shouldReplaceTheStoredProfile) {
    UserInfo info;
    info.sId = "7";
    info.sAccount = "ann";
    info.sUsername = "ann@example.com";
    info.nGender = 2;
    info.sWeekStart = "Monday";
    info.nBirthdayYear = 1990;
    // Saving replaces the single profile row, so after saving id 8 there is still one row, and
    // g_UserInfo is updated too.
    ASSERT_EQ(store->SaveUserInfo(info), WX_OK);
    info.sId = "8";
    ASSERT_EQ(store->SaveUserInfo(info), WX_OK);
    const auto rows = Rows("SELECT * FROM user_info;");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("id"), "8");
    EXPECT_EQ(rows[0].at("gender"), "1");
    EXPECT_EQ(rows[0].at("birthday_year"), "1990");
    EXPECT_EQ(g_UserInfo.sWeekStart, "Monday");
}

TEST_F(StoreTest, shouldEmptyEveryCollectionOnAWipe) {
    TaskRecord t = ServiceTask("a");
    ReminderRecord r{"popup", "absolute", 1, 0, "", ""};
    t.vReminders = {&r};
    ASSERT_EQ(store->AddTask(t, false), WX_OK);
    ASSERT_EQ(store->AddProject(std::make_unique<ProjectRecord>(ProjectRecord{"P", 0, 1, 0, 0, ""})), WX_OK);
    // ResetStore empties every collection and the reminder count. The reopen shows the tables were
    // emptied as well.
    store->ResetStore();
    EXPECT_TRUE(store->ActiveTasks().empty());
    EXPECT_TRUE(store->Projects().empty());
    EXPECT_EQ(store->ReminderCount(), 0u);
    Reopen();
    EXPECT_TRUE(store->ActiveTasks().empty());
}

// Readers that keep pointers into the store learn from the generation that
// records may have moved, and which tasks changed.
TEST_F(StoreTest, shouldRaiseTheGenerationAndTellWhichTasksChanged) {
    TaskRecord a = ServiceTask("a");
    TaskRecord b = ServiceTask("b");
    ASSERT_EQ(store->AddTask(a, false), WX_OK);
    const std::uint64_t start = store->Generation();

    // Five task changes follow the start: add b, complete a, modify b, trash b, modify b.
    // ChangedTasksSince lists them in that order, repeats included.
    ASSERT_EQ(store->AddTask(b, false), WX_OK);
    ASSERT_EQ(store->CompleteTask("a", "", true, true), WX_OK);
    TaskRecord edit = *Find("b");
    edit.sTitle = "edited";
    ASSERT_EQ(store->ModifyTask(edit, true), WX_OK);
    ASSERT_EQ(store->TrashTask("b", "", true, true), WX_OK);
    EXPECT_EQ(store->ModifyTask(*Find("b"), true), WX_OK);
    EXPECT_GT(store->Generation(), start);

    std::vector<TaskKey> changed;
    ASSERT_TRUE(store->ChangedTasksSince(start, changed));
    EXPECT_EQ(changed, (std::vector<TaskKey>{{"b", ""}, {"a", ""}, {"b", ""}, {"b", ""}, {"b", ""}}));
    changed.clear();
    // Asking from the current generation gives true with an empty list.
    ASSERT_TRUE(store->ChangedTasksSince(store->Generation(), changed));
    EXPECT_TRUE(changed.empty());

    // A failed change changes nothing, the generation included.
    const std::uint64_t before = store->Generation();
    // Neither the unknown key nor the failed reminder write moves the generation.
    EXPECT_EQ(store->CompleteTask("missing", "", true, true), WX_ERROR_NOT_FOUND);
    ASSERT_TRUE(Exec("DROP TABLE reminder;"));
    ReminderRecord r{"popup", "absolute", 5, 0, "", ""};
    TaskRecord withReminder = *Find("a");
    withReminder.vReminders = {&r};
    EXPECT_EQ(store->ModifyTask(withReminder, true), WX_E_SQL_EXEC);
    EXPECT_EQ(store->Generation(), before);

    // A side list change moves the generation without naming a task.
    auto project = std::make_unique<ProjectRecord>();
    project->sName = "P";
    ASSERT_EQ(store->AddProject(std::move(project)), WX_OK);
    EXPECT_GT(store->Generation(), before);
    changed.clear();
    ASSERT_TRUE(store->ChangedTasksSince(before, changed));
    EXPECT_TRUE(changed.empty());
}

TEST_F(StoreTest, shouldForgetSingleChangesAcrossAReloadAndAfterTooManyOfThem) {
    TaskRecord a = ServiceTask("a");
    ASSERT_EQ(store->AddTask(a, false), WX_OK);
    const std::uint64_t beforeReload = store->Generation();
    // After a reload, any earlier generation gives false, because the single changes are
    // forgotten.
    ASSERT_EQ(store->ReloadStore(), WX_OK);
    std::vector<TaskKey> changed;
    EXPECT_FALSE(store->ChangedTasksSince(beforeReload, changed));
    ASSERT_NE(Find("a"), nullptr);

    const std::uint64_t beforeMany = store->Generation();
    // Alternating complete and reopen makes 5000 changes to a. A generation from before all of
    // them gives false, while one ten steps back still yields ten entries.
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(store->CompleteTask("a", "", true, i % 2 == 0), WX_OK);
    EXPECT_FALSE(store->ChangedTasksSince(beforeMany, changed));
    changed.clear();
    const std::uint64_t recent = store->Generation() - 10;
    ASSERT_TRUE(store->ChangedTasksSince(recent, changed));
    EXPECT_EQ(changed.size(), 10u);
}
