/*
 * Checks the undo journal over a task store. User changes are recorded, sealed into one entry with
 * a summary text, and undone newest first. The Undo fixture fills a PlanningStore with an active
 * task, a task with a start and a relative reminder, a completed task and two trashed tasks, then
 * moves the clock forward. Tests compare a text snapshot of each task, and the collection holding
 * it, before a change and after its undo, and they query the database for the sync mark and the
 * journal rows. Other tests cover later outside changes, the limit of fifty, changes that change
 * nothing, failed undos, the store wipe and a journal file that cannot be opened.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "domain/box_actions.h"
#include "domain/occurrences.h"
#include "domain/undo.h"
#include "planning/box_moves.h"
#include "planning_support.h"

using namespace wexo;
using namespace wexo::test;

namespace {

constexpr UnixTime kNow = 1715940000;  // Friday 2024-05-17 10:00 UTC
// Seconds in one day, used for offsets around kNow.
constexpr UnixTime kDay = 86400;

// BoxCommands that complete or trash straight through the store with the same true flag the tests
// pass for the user's own changes, and that skip the refresh, so DropOnBox can run without any
// view.
class NoRefresh : public BoxCommands {
public:
    explicit NoRefresh(TaskStore& store) : m_store(store) {}
    WxResult CmdCompleteTask(TaskRecord& task, bool completed) override {
        return m_store.CompleteTask(task.sId, task.sRepeatNo, true, completed);
    }
    WxResult CmdTrashTask(TaskRecord& task, bool trashed) override {
        return m_store.TrashTask(task.sId, task.sRepeatNo, true, trashed);
    }
    void RefreshBoxes() override {}

private:
    TaskStore& m_store;
};

class Undo : public testing::Test {
protected:
    Undo() {
        env.clock.Set(kNow);
        TaskRecord rent = Task("rent", "next");
        rent.sTitle = "Pay rent";
        rent.sNotes = "before the 3rd";
        rent.vTags = {"bills"};
        rent.tCreated = kNow - kDay;
        env.Add(rent);
        TaskRecord trip = Task("trip", "plan");
        trip.sTitle = "Plan trip";
        trip.bAllDay = 0;
        trip.tStartAt = kNow + 5 * kDay;
        // The reminder sits 900 seconds before the start; State records each reminder's time, so a
        // move that shifts the start is checked for shifting it too.
        ReminderRecord before{"popup", "relative", trip.tStartAt - 900, 0, "trip", ""};
        trip.vReminders = {&before};
        env.Add(trip);
        TaskRecord done = Task("done", "next");
        done.sTitle = "Call Bob";
        done.tCompleted = kNow - kDay;
        env.Add(done);
        for (const char* id : {"bin1", "bin2"}) {
            TaskRecord t = Task(id, "noplan");
            t.tTrashed = kNow - kDay;
            env.Add(t);
        }
        // The clock moves a minute past the setup time, so the changes under test stamp a later
        // time than the seeded records.
        env.clock.Set(kNow + 60);
    }

    // Everything an undo must give back, as one comparable text.
    static std::string State(const TaskRecord& t) {
        // Joins every field an undo must restore, plus each tag and each reminder's mode and time,
        // so one string comparison covers them all. The sync status is left out and checked on its
        // own.
        std::string s = t.sTitle + "|" + t.sNotes + "|" + t.sAttribute + "|" +
                        std::to_string(t.tStartAt) + "|" + std::to_string(t.tEndAt) + "|" +
                        std::to_string(t.tCompleted) + "|" + std::to_string(t.tTrashed) + "|" +
                        std::to_string(t.tDeleted) + "|" + std::to_string(t.tArchived) + "|" +
                        std::to_string(t.nPriority) + "|" + t.sProject + "|";
        for (const std::string& tag : t.vTags) s += "#" + tag;
        for (const ReminderRecord* r : t.vReminders) s += "!" + r->sMode + std::to_string(r->tTime);
        return s;
    }

    std::string StateOf(const std::string& id, const std::string& repeatNo = "") {
        TaskRecord* t = env.Find(id, repeatNo);
        // A missing task reads as the word missing, which can never equal a real snapshot because
        // those contain separators.
        return t ? State(*t) : "missing";
    }

    // Returns which of the four collections holds the task under an empty repeat number, so a test
    // can check that an undo put it back in the same one; nullptr if none does.
    const TaskMap* CollectionOf(const std::string& id) {
        for (const TaskMap* map : {&env.store->ActiveTasks(), &env.store->CompletedTasks(),
                                   &env.store->TrashTasks(), &env.store->RemovedTasks()})
            if (map->count({id, ""})) return map;
        return nullptr;
    }

    // Counts the rows of undo_journal in the journal file kept in the store's data folder.
    std::size_t JournalEntries() {
        return SqlProbe((std::filesystem::path(env.store->DataDir()) / kUndoDbFile).string())
            .Rows("SELECT number FROM undo_journal;")
            .size();
    }

    // Declared before journal, so the store exists when the journal is built on it.
    PlanningStore env{"UTC"};
    UndoJournal journal{*env.store};
};

// One kind of change: the tasks it touches, the change to run on the store, and the summary text
// that both Seal and Undo must report.
struct KindCase {
    const char* name;
    std::vector<const char*> ids;
    std::function<WxResult(TaskStore&)> change;
    const char* text;
};

class UndoKinds : public Undo, public testing::WithParamInterface<KindCase> {};

TEST_P(UndoKinds, shouldGiveBackWhatTheChangeDidAndMarkItForSync) {
    const KindCase& c = GetParam();
    std::vector<std::string> before;
    std::vector<const TaskMap*> collections;
    // Snapshots are taken before the change, so each can be compared after the undo.
    for (const char* id : c.ids) {
        before.push_back(StateOf(id));
        collections.push_back(CollectionOf(id));
    }
    ASSERT_EQ(c.change(*env.store), WX_OK) << env.store->LastError();
    UndoSummary recorded;
    // Seal closes everything recorded since the last seal into one entry and fills its summary. It
    // must return true for a real change.
    ASSERT_TRUE(journal.Seal(&recorded));
    EXPECT_EQ(recorded.Text(), c.text);
    // Each touched task must differ after the change; otherwise the later equality would prove
    // nothing.
    for (std::size_t i = 0; i < c.ids.size(); ++i) EXPECT_NE(StateOf(c.ids[i]), before[i]);

    // The clock moves again, so the undo writes at a later time than the change did.
    env.clock.Set(kNow + 120);
    UndoSummary undone;
    ASSERT_EQ(journal.Undo(undone), WX_OK) << env.store->LastError();
    EXPECT_EQ(undone.Text(), c.text);
    for (std::size_t i = 0; i < c.ids.size(); ++i) {
        EXPECT_EQ(StateOf(c.ids[i]), before[i]) << c.ids[i];
        EXPECT_EQ(CollectionOf(c.ids[i]), collections[i]) << c.ids[i];
        // After the undo each task is marked MOD both in memory and in the task table, so the
        // restored state counts as changed for the next sync.
        EXPECT_EQ(env.Find(c.ids[i])->sStatusLog, "MOD");
        EXPECT_EQ(SqlProbe(*env.store)
                      .Rows("SELECT id FROM task WHERE status_log = 'MOD' AND id = '" +
                            std::string(c.ids[i]) + "';")
                      .size(),
                  1u);
    }
    UndoSummary none;
    // Only one entry was sealed, so a second undo finds nothing.
    EXPECT_EQ(journal.Undo(none), WX_ERROR_NOT_FOUND);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, UndoKinds,
    testing::Values(KindCase{"complete",
                             {"rent"},
                             [](TaskStore& s) { return s.CompleteTask("rent", "", true, true); },
                             "Completed 'Pay rent'"},
                    KindCase{"reopen",
                             {"done"},
                             [](TaskStore& s) { return s.CompleteTask("done", "", true, false); },
                             "Reopened 'Call Bob'"},
                    KindCase{"trash",
                             {"rent"},
                             [](TaskStore& s) { return s.TrashTask("rent", "", true, true); },
                             "Moved 'Pay rent' to Trash"},
                    KindCase{"untrash",
                             {"bin1"},
                             [](TaskStore& s) { return s.TrashTask("bin1", "", true, false); },
                             "Took 'bin1' out of the Trash"},
                    KindCase{"delete",
                             {"rent"},
                             [](TaskStore& s) { return s.DeleteTask("rent", "", true); },
                             "Deleted 'Pay rent'"},
                    KindCase{"archive",
                             {"done"},
                             [](TaskStore& s) { return s.ArchiveTask("done", "", true); },
                             "Archived 'Call Bob'"},
                    KindCase{"edit",
                             {"rent"},
                             [](TaskStore& s) {
                                 TaskRecord* stored = nullptr;
                                 s.FindTask("rent", "", stored);
                                 TaskRecord edit = *stored;
                                 edit.sTitle = "Pay the rent";
                                 edit.vTags = {"bills", "home"};
                                 edit.nPriority = 3;
                                 return s.ModifyTask(edit, true);
                             },
                             "Edited 'Pay the rent'"},
                    // The start moves and the reminder with it.
                    KindCase{"move",
                             {"trip"},
                             [](TaskStore& s) {
                                 TaskRecord* stored = nullptr;
                                 s.FindTask("trip", "", stored);
                                 return MoveToBox(s, *stored, Box::Today, [] {});
                             },
                             "Moved 'Plan trip' to Today"},
                    KindCase{"move out of the Trash",
                             {"bin2"},
                             [](TaskStore& s) {
                                 TaskRecord* stored = nullptr;
                                 s.FindTask("bin2", "", stored);
                                 TaskEntry entry{stored, nullptr};
                                 NoRefresh commands(s);
                                 DropOutcome outcome;
                                 // Dropping a trashed task on Next takes it out of Trash and moves
                                 // it, yet it is sealed as one entry summarised as a move.
                                 return DropOnBox(s, entry, Box::Trash, Box::Next, commands,
                                                  outcome);
                             },
                             "Moved 'bin2' to Next"},
                    KindCase{"archive completed",
                             {"done"},
                             [](TaskStore& s) {
                                 std::size_t n = 0;
                                 // Archives every completed task, here only one, and the summary
                                 // reads like that of a single archive.
                                 return ArchiveCompleted(s, n);
                             },
                             "Archived 'Call Bob'"},
                    KindCase{"empty the Trash",
                             {"bin1", "bin2"},
                             [](TaskStore& s) {
                                 std::size_t n = 0;
                                 // Both trashed tasks go into one entry whose summary counts them,
                                 // and one undo restores both.
                                 return EmptyTrash(s, n);
                             },
                             "Emptied the Trash (2 tasks)"}),
    [](const testing::TestParamInfo<KindCase>& param) {
        // gtest parameter names allow only letters, digits and underscores, so every other
        // character becomes an underscore; the cast keeps isalnum away from negative char values.
        std::string name = param.param.name;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST_F(Undo, shouldKeepWhatChangedSinceAndTakeBackOnlyWhatTheChangeSet) {
    TaskRecord edit = *env.Find("rent");
    edit.sTitle = "Pay the rent";
    edit.sProject = "Home";
    // The user's edit is sealed before the outside change arrives.
    ASSERT_EQ(env.store->ModifyTask(edit, true), WX_OK);
    ASSERT_TRUE(journal.Seal());

    // The service brings a change of the notes and of the project.
    TaskRecord synced = *env.Find("rent");
    synced.sNotes = "by transfer";
    synced.sProject = "Flat";
    // Passing false keeps this change out of the journal, as the next check shows.
    ASSERT_EQ(env.store->ModifyTask(synced, false), WX_OK);
    EXPECT_FALSE(journal.Recording());  // the service's changes are not the user's

    UndoSummary undone;
    // The undo restores only the title. Notes and project keep the values changed since, even
    // though the user's edit had also set the project.
    ASSERT_EQ(journal.Undo(undone), WX_OK);
    const TaskRecord& now = *env.Find("rent");
    EXPECT_EQ(now.sTitle, "Pay rent");
    EXPECT_EQ(now.sNotes, "by transfer");
    EXPECT_EQ(now.sProject, "Flat");
}

TEST_F(Undo, shouldUndoTheNewestFirstKeepTheLastFiftyAndOutliveTheProgram) {
    // Sixty edits, each sealed as its own entry, are more than the fifty the journal keeps.
    for (int i = 0; i < 60; ++i) {
        TaskRecord edit = *env.Find("rent");
        edit.sTitle = "Title " + std::to_string(i);
        ASSERT_EQ(env.store->ModifyTask(edit, true), WX_OK);
        ASSERT_TRUE(journal.Seal());
    }
    EXPECT_EQ(JournalEntries(), 50u);

    // A second journal on the same store finds the stored entries, so they outlive the first
    // journal object.
    UndoJournal later(*env.store);  // a program started afterwards
    UndoSummary undone;
    ASSERT_EQ(later.Undo(undone), WX_OK);
    EXPECT_EQ(undone.Text(), "Edited 'Title 59'");
    EXPECT_EQ(env.Find("rent")->sTitle, "Title 58");
    // Forty-nine more undos reach the oldest kept entry, the edit from Title 9 to Title 10, so the
    // title ends as Title 9; the ten earliest edits were dropped.
    for (int i = 0; i < 49; ++i) ASSERT_EQ(later.Undo(undone), WX_OK);
    EXPECT_EQ(env.Find("rent")->sTitle, "Title 9");
    EXPECT_EQ(later.Undo(undone), WX_ERROR_NOT_FOUND);
}

TEST_F(Undo, shouldRecordNothingForANewTaskAloneOrAChangeThatChangedNothing) {
    // A task with an empty id is added. Recording turns true, but Seal returns false, so adding a
    // task alone leaves no entry.
    TaskRecord added = Task("", "inbox");
    added.sTitle = "New";
    ASSERT_EQ(env.store->AddTask(added, true), WX_OK);
    EXPECT_TRUE(journal.Recording());
    EXPECT_FALSE(journal.Seal());
    TaskRecord same = *env.Find("rent");
    // Saving an unchanged copy also seals nothing, so Peek then finds the journal empty.
    ASSERT_EQ(env.store->ModifyTask(same, true), WX_OK);
    EXPECT_FALSE(journal.Seal());
    UndoSummary summary;
    EXPECT_EQ(journal.Peek(summary), WX_ERROR_NOT_FOUND);
}

TEST_F(Undo, shouldLeaveTodaysOccurrenceStoredAndOpenWhenItsCompletionIsUndone) {
    TaskRecord gym = Task("gym", "plan");
    gym.sTitle = "Gym";
    gym.tStartAt = kNow - 10 * kDay;
    gym.sMode = "daily";
    gym.nCycle = 1;
    env.Add(gym);
    TaskRecord* occurrence = nullptr;
    // Gets a stored record for today's occurrence, keyed by the rule's id and a repeat number,
    // before completing it. After the undo the occurrence must still be stored, open and among the
    // active tasks.
    ASSERT_EQ(StoredTask(*env.store, {"gym", "20240517"}, occurrence), WX_OK);
    ASSERT_EQ(env.store->CompleteTask("gym", "20240517", true, true), WX_OK);
    UndoSummary summary;
    ASSERT_TRUE(journal.Seal(&summary));
    EXPECT_EQ(summary.Text(), "Completed 'Gym'");

    ASSERT_EQ(journal.Undo(summary), WX_OK);
    TaskRecord* stored = env.Find("gym", "20240517");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->tCompleted, 0);
    EXPECT_TRUE(env.store->ActiveTasks().count({"gym", "20240517"}));
}

TEST_F(Undo, shouldLeaveStoreAndJournalAsTheyWereWhenTheUndoFails) {
    ASSERT_EQ(env.store->TrashTask("rent", "", true, true), WX_OK);
    ASSERT_TRUE(journal.Seal());
    // The trigger makes the database refuse any untrash, so the undo fails with WX_E_SQL_EXEC. The
    // task must stay in Trash and the entry must survive, so the retry after the trigger is
    // dropped succeeds.
    ASSERT_TRUE(SqlProbe(*env.store)
                    .Exec("CREATE TRIGGER refuse BEFORE UPDATE ON task WHEN NEW.trashed = 0 "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    UndoSummary undone;
    EXPECT_EQ(journal.Undo(undone), WX_E_SQL_EXEC);
    EXPECT_TRUE(env.store->TrashTasks().count({"rent", ""}));
    ASSERT_TRUE(SqlProbe(*env.store).Exec("DROP TRIGGER refuse;"));
    ASSERT_EQ(journal.Undo(undone), WX_OK);
    EXPECT_TRUE(env.store->ActiveTasks().count({"rent", ""}));
}

TEST_F(Undo, shouldForgetEverythingWithTheWipe) {
    ASSERT_EQ(env.store->CompleteTask("rent", "", true, true), WX_OK);
    ASSERT_TRUE(journal.Seal());
    ASSERT_EQ(JournalEntries(), 1u);
    // ResetStore also clears the journal rows, so nothing is left to undo.
    env.store->ResetStore();
    EXPECT_EQ(JournalEntries(), 0u);
    UndoSummary undone;
    EXPECT_EQ(journal.Undo(undone), WX_ERROR_NOT_FOUND);
}

TEST(UndoWithoutItsFile, shouldLeaveTheStoreWorkingWhenTheJournalCannotBeOpened) {
    TempDir dir;
    // A directory where the journal file belongs keeps the journal from opening. The store must
    // still add and trash the task, while Seal records nothing and Undo fails.
    std::filesystem::create_directories(std::filesystem::path(dir.Path()) / kUndoDbFile);
    TaskStore store(dir.Path());
    store.OpenDatabase();
    ASSERT_EQ(store.CreateSchema(), WX_OK) << store.LastError();
    ASSERT_EQ(store.LoadStore(), WX_OK);
    UndoJournal journal(store);
    TaskRecord task = Task("", "inbox");
    task.sTitle = "Still stored";
    ASSERT_EQ(store.AddTask(task, true), WX_OK);
    ASSERT_EQ(store.TrashTask(task.sId, "", true, true), WX_OK);
    EXPECT_FALSE(journal.Seal());
    EXPECT_TRUE(store.TrashTasks().count({task.sId, ""}));
    UndoSummary undone;
    EXPECT_NE(journal.Undo(undone), WX_OK);
}

}  // namespace
