/*
 * Tests that loading a store file gives the same records the row readers (ReadTaskRow,
 * ReadReminderRow and the others) make of the same rows, how two task rows with one key are
 * resolved, and that a task keeps one address as it moves between collections. Tests run on the
 * StoreTest fixture: Exec writes rows, Rows reads them back as SProperty maps, and Reopen makes
 * the store load the file. The Describe overloads flatten a record into one string, so a failed
 * EXPECT_EQ prints every field of both sides.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "store_fixture.h"

namespace {

// Every field of a record, for comparisons that name what differs.
std::string Describe(const TaskRecord& t) {
    // Bool and time fields print as numbers, so a mismatch shows as differing digits.
    std::ostringstream s;
    s << "id=" << t.sId << " repeat_no=" << t.sRepeatNo << " title=" << t.sTitle
      << " notes=" << t.sNotes << " start=" << t.tStartAt << " end=" << t.tEndAt
      << " all_day=" << t.bAllDay << " context=" << t.sContext << " project=" << t.sProject
      << " priority=" << t.nPriority << " attribute=" << t.sAttribute
      << " completed=" << t.tCompleted << " trashed=" << t.tTrashed << " archived=" << t.tArchived
      << " deleted=" << t.tDeleted << " created=" << t.tCreated << " updated=" << t.tUpdated
      << " forwarded=" << t.sForwordedBy << " hidden=" << t.tHidden << " mark=" << t.sStatusLog
      << " autocomplete=" << t.sAssignmentAutocomplete << " assignment=" << t.sAssignmentAttribute
      << " cycle=" << t.nCycle << " mode=" << t.sMode << " ends_on=" << t.tEndsOn
      << " month=" << t.sMonth << " day=" << t.sDay << " week=" << t.sWeek << " date=" << t.sDate;
    return s.str();
}

// The task key comes first, so a reminder attached to the wrong task shows in the comparison as
// well as a wrong value.
std::string Describe(const ReminderRecord& r) {
    std::ostringstream s;
    s << r.sTaskId << "/" << r.sRepeatNo << " " << r.sMode << " " << r.sView << " " << r.tTime
      << " sent=" << r.bSent;
    return s.str();
}

std::string Describe(const AssignItem& a) {
    return a.sTaskId + "/" + a.sRepeatNo + " " + a.sContact + " " + a.sStatus;
}

// Fields are joined with spaces, so an empty field shows as two spaces in a row.
std::string Describe(const ProjectRecord& p) {
    std::ostringstream s;
    s << p.sName << " " << p.tCompleted << " " << p.tCreated << " " << p.tDeleted << " "
      << p.nPosition << " " << p.sStatusLog;
    return s.str();
}

std::string Describe(const ContextRecord& c) {
    std::ostringstream s;
    s << c.sName << " " << c.tCreated << " " << c.tDeleted << " " << c.nPosition << " "
      << c.sStatusLog;
    return s.str();
}

std::string Describe(const TagRecord& t) {
    std::ostringstream s;
    s << t.sName << " " << t.nRank << " " << t.tCreated << " " << t.tDeleted << " " << t.sStatusLog;
    return s.str();
}

std::string Describe(const ContactRecord& c) {
    std::ostringstream s;
    s << c.sEmail << " " << c.sBirthday << " " << c.sNotes << " " << c.sName << " " << c.sPhone
      << " " << c.sStatus << " " << c.tDeleted << " " << c.tCreated << " " << c.tUpdated << " "
      << c.sStatusLog;
    return s.str();
}

// Names all 29 task columns, so every VALUES tuple appended to this prefix must hold 29 values in
// this order.
constexpr const char* kTaskColumns =
    "INSERT INTO task (id, title, notes, start_at, end_at, all_day, context, project, priority, "
    "attribute, completed, trashed, archived, deleted, created, updated, forworded_by, repeat_no, "
    "hidden, status_log, assignment_autocomplete, assignment_attribute, cycle, mode, ends_on, "
    "month, day, week, date) VALUES ";

// The fixture gives a store in a fresh folder; Reopen makes it load whatever rows were written.
class StoreLoad : public StoreTest {};

// The loader reads columns by index; what it reads must be what the
// name -> text readers read from the same rows, also for values that are
// not what the column was made for (older versions and other programs
// wrote these files too).
TEST_F(StoreLoad, shouldReadEveryRowAsTheRowReadersDo) {
    // Given rows with plain values, NULLs, numbers kept as text, reals,
    // blobs and values out of range
    ASSERT_TRUE(Exec(
        std::string(kTaskColumns) +
        "('plain', 'Plain', 'notes', 1700000000, 1700003600, 1, '@home', 'Garden', 2, 'next', 0, "
        "0, 0, 0, 1690000000, 1690000100, 'mate@example.com', '', 0, 'ADD', 'auto', 'attr', 1, "
        "'weekly', 1800000000, '1', '2', '3', '4'),"
        "('nulls', '', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
        "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
        "NULL),"
        "('odd', X'4F64640044', X'6E6F746573', '  42abc', 1.5, 0.0, ' ctx ', 'P', 4294967297, "
        "'plan', -0.5, '7x', NULL, 'x', 1e20, 9223372036854775807, '', '20240102', '', '', '', "
        "'', '7x', '', 'abc', '', '', '', ''),"
        "('flags', 'F', '', 0, 0, X'30', '', '', -3, 'inbox', 0, 0, 1.0e3, 0, -5, 0, '', '', "
        "2.9, '', '', '', 2147483648, '', -1, '', '', '', '');"))
        << "insert";
    // Link rows include ones for the task 'ghost', which has no task row, and rows with NULLs,
    // reals, blobs and text in number columns. Because the expected values come from the same row
    // readers, the test does not depend on what each odd value turns into.
    ASSERT_TRUE(Exec(
        "INSERT INTO reminder (taskid, repeat_no, mode, time, send, view) VALUES "
        "('plain', '', 'popup', 1700000000, 1, 'absolute'), ('odd', '20240102', 'email', '12x', "
        "0.0, NULL), ('ghost', '', 'popup', 5, 0, 'absolute'), ('plain', '', 'email', NULL, NULL, "
        "'relative'), ('odd', '20240102', NULL, 1.5, X'30', 'x');"
        "INSERT INTO assign_item (contact, taskid, repeat_no, status) VALUES ('a@b', 'plain', '', "
        "'pending'), (NULL, 'odd', '20240102', NULL), ('c@d', 'ghost', '', 'done');"
        "INSERT INTO task_tag (tag, taskid, repeat_no) VALUES ('home', 'plain', ''), ('work', "
        "'odd', '20240102'), ('ghost', 'ghost', ''), ('errands', 'plain', ''), ('', 'nulls', "
        "NULL), ('x', 'nulls', '');"
        "INSERT INTO project (name, completed, created, deleted, position, status_log) VALUES "
        "('P', NULL, ' 5', 1.5, 2.5, NULL), ('Q', 0, 1, 0, 'x', 'MOD');"
        "INSERT INTO context (name, created, deleted, position, status_log) VALUES ('@home', "
        "NULL, NULL, 3, ''), ('@x', '9z', -1, -2, 'ADD');"
        "INSERT INTO tag (name, rank, created, deleted, status_log) VALUES ('home', NULL, 1, "
        "NULL, NULL), ('t', 4294967296, 2.5, 'q', '');"
        "INSERT INTO contact (email, birthday, notes, name, phone, status, deleted, created, "
        "updated, status_log) VALUES ('a@b', NULL, 'n', 'Ann', NULL, 'ok', NULL, 1.5, '3', "
        "NULL);"));

    // When the store loads them
    Reopen();

    // Then every record equals what the row readers make of its row
    for (const SProperty& row : Rows("SELECT * FROM task;")) {
        // The expected record comes from the name-to-text reader. Its id and repeat_no give the
        // key under which the loaded record must be found.
        const TaskRecord expected = ReadTaskRow(row);
        TaskRecord* loaded = Find(expected.sId, expected.sRepeatNo);
        ASSERT_NE(loaded, nullptr) << expected.sId;
        EXPECT_EQ(Describe(*loaded), Describe(expected));

        // Only link rows whose task id and repeat_no both match this task's key are collected. The
        // vectors are compared whole, so order matters as well as content.
        std::vector<std::string> tags;
        for (const SProperty& link : Rows("SELECT * FROM task_tag;")) {
            const TaskTagItem item = ReadTaskTagRow(link);
            if (item.sTaskId == expected.sId && item.sRepeatNo == expected.sRepeatNo)
                tags.push_back(item.sTag);
        }
        EXPECT_EQ(loaded->vTags, tags) << expected.sId;

        std::vector<std::string> reminders, loadedReminders;
        for (const SProperty& link : Rows("SELECT * FROM reminder;")) {
            const ReminderRecord r = ReadReminderRow(link);
            if (r.sTaskId == expected.sId && r.sRepeatNo == expected.sRepeatNo)
                reminders.push_back(Describe(r));
        }
        // The loaded task holds pointers into the store's reminders; each one is described through
        // its pointer for the comparison.
        for (const ReminderRecord* r : loaded->vReminders) loadedReminders.push_back(Describe(*r));
        EXPECT_EQ(loadedReminders, reminders) << expected.sId;

        std::vector<std::string> items, loadedItems;
        for (const SProperty& link : Rows("SELECT * FROM assign_item;")) {
            const AssignItem a = ReadAssignRow(link);
            if (a.sTaskId == expected.sId && a.sRepeatNo == expected.sRepeatNo)
                items.push_back(Describe(a));
        }
        for (const AssignItem* a : loaded->vAssignItems) loadedItems.push_back(Describe(*a));
        EXPECT_EQ(loadedItems, items) << expected.sId;
    }
    // Links without a task are kept, as their rows are
    EXPECT_EQ(store->ReminderCount(), 5u);
    // Three assign_item rows were written, one of them for 'ghost', and the count must include it;
    // the five reminders above likewise include the ghost's.
    EXPECT_EQ(store->AssignItemCount(), 3u);

    // Projects, contacts and tags are mapped by name, contacts by email; every table row must have
    // an entry that equals the reader's record.
    for (const SProperty& row : Rows("SELECT * FROM project;")) {
        const ProjectRecord expected = ReadProjectRow(row);
        ASSERT_TRUE(store->Projects().count(expected.sName)) << expected.sName;
        EXPECT_EQ(Describe(*store->Projects().at(expected.sName)), Describe(expected));
    }
    for (const SProperty& row : Rows("SELECT * FROM context;")) {
        const ContextRecord expected = ReadContextRow(row);
        ASSERT_TRUE(store->Contexts().count(expected.sName)) << expected.sName;
        EXPECT_EQ(Describe(*store->Contexts().at(expected.sName)), Describe(expected));
    }
    for (const SProperty& row : Rows("SELECT * FROM tag;")) {
        const TagRecord expected = ReadTagRow(row);
        ASSERT_TRUE(store->Tags().count(expected.sName)) << expected.sName;
        EXPECT_EQ(Describe(*store->Tags().at(expected.sName)), Describe(expected));
    }
    for (const SProperty& row : Rows("SELECT * FROM contact;")) {
        const ContactRecord expected = ReadContactRow(row);
        ASSERT_TRUE(store->Contacts().count(expected.sEmail)) << expected.sEmail;
        EXPECT_EQ(Describe(*store->Contacts().at(expected.sEmail)), Describe(expected));
    }
}

// The table does not keep (id, repeat_no) unique: the later row stands for
// the task, filed by its own state, with the links of the key.
TEST_F(StoreLoad, shouldKeepTheLaterOfTwoRowsWithOneKey) {
    // The first 'twice' row is completed (completed 1690000000) and the second is not. Loading
    // must keep only the second, file it among the active tasks and attach the one tag link to it.
    ASSERT_TRUE(Exec(std::string(kTaskColumns) +
                     "('twice', 'First', '', 0, 0, 1, '', '', 0, 'next', 1690000000, 0, 0, 0, 0, "
                     "0, '', '', 0, '', '', '', 0, '', 0, '', '', '', ''),"
                     "('twice', 'Second', '', 0, 0, 1, '', '', 0, 'next', 0, 0, 0, 0, 0, 0, '', "
                     "'', 0, '', '', '', 0, '', 0, '', '', '', '');"
                     "INSERT INTO task_tag (tag, taskid, repeat_no) VALUES ('t', 'twice', '');"));

    Reopen();

    TaskRecord* task = nullptr;
    // LocateTask returns the collection the key is in and sets the pointer to the record.
    EXPECT_EQ(store->LocateTask("twice", "", &task), TaskCollection::kActive);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->sTitle, "Second");
    EXPECT_EQ(task->vTags, std::vector<std::string>{"t"});
    EXPECT_TRUE(store->CompletedTasks().empty());
    EXPECT_EQ(store->ActiveTasks().size(), 1u);
}

// Box lists and models keep record pointers between changes; a task that
// moves between collections must stay where it is in memory, and one
// lookup must follow it.
TEST_F(StoreLoad, shouldFollowATaskThroughEveryCollectionAtOneAddress) {
    // The test never sets sId; AddTask writes the new id into added, which is read back below.
    TaskRecord added;
    added.sTitle = "Wander";
    added.sAttribute = "next";
    ASSERT_EQ(store->AddTask(added, true), WX_OK);
    TaskRecord* at = nullptr;
    ASSERT_EQ(store->LocateTask(added.sId, "", &at), TaskCollection::kActive);

    // Each step pairs one change with the collection and map the task must be in after it.
    struct Step {
        std::function<WxResult()> change;
        TaskCollection collection;
        const TaskMap* map;
    };
    const std::string id = added.sId;
    // The order visits every collection: complete, trash, untrash to active, delete to removed,
    // then uncomplete back to active.
    const Step steps[] = {
        {[&] { return store->CompleteTask(id, "", true, true); }, TaskCollection::kCompleted,
         &store->CompletedTasks()},
        {[&] { return store->TrashTask(id, "", true, true); }, TaskCollection::kTrash,
         &store->TrashTasks()},
        {[&] { return store->TrashTask(id, "", true, false); }, TaskCollection::kActive,
         &store->ActiveTasks()},
        {[&] { return store->DeleteTask(id, "", true); }, TaskCollection::kRemoved,
         &store->RemovedTasks()},
        {[&] { return store->CompleteTask(id, "", true, false); }, TaskCollection::kActive,
         &store->ActiveTasks()},
    };
    // After every change the record must still be at the address first found, and its key must be
    // in the step's map.
    for (const Step& step : steps) {
        ASSERT_EQ(step.change(), WX_OK);
        TaskRecord* now = nullptr;
        EXPECT_EQ(store->LocateTask(id, "", &now), step.collection);
        EXPECT_EQ(now, at);
        EXPECT_EQ(step.map->count({id, ""}), 1u);
        // The key must be in exactly one of the four maps, so a move that copied the task instead
        // of moving it would count 2.
        const size_t held =
            store->ActiveTasks().count({id, ""}) + store->CompletedTasks().count({id, ""}) +
            store->TrashTasks().count({id, ""}) + store->RemovedTasks().count({id, ""});
        EXPECT_EQ(held, 1u);
    }
    // With the pointer argument left out, LocateTask only reports the collection, and an unknown
    // key gives kNone.
    EXPECT_EQ(store->LocateTask("no such task", ""), TaskCollection::kNone);
}

}  // namespace
