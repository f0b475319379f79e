// The desktop client's two threads at once: the sync worker merges 10,000
// tasks from a real wexo-server (and later cycles push local changes) while
// the user interface thread refreshes its models, "paints" them (reads every
// role of every row of every model) every few milliseconds and changes tasks
// itself. Meant to be run under ThreadSanitizer and AddressSanitizer too
// (scripts/sanitize); here it checks that what is shown ends up equal to
// the store.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "lang/language_table.h"
#include "planning/planning_result.h"
#include "servertest/server_process.h"
#include "servertest/test_storage.h"
#include "settings/session_account.h"
#include "sync/http_client.h"
#include "sync/net_status.h"
#include "sync/sync_engine.h"
#include "testsupport/temp_dir.h"
#include "uimodel/box_board.h"
#include "uimodel/task_roles.h"

using namespace wexo;
using wexo::test::ServerProcess;
using wexo::test::TempDir;

namespace {

// Seed writes in batches of 1000, and the final check wants the client to hold at least this many
// tasks.
constexpr int kServerTasks = 10000;

// The service's copy of the account's tasks, written straight into its
// storage before it starts.
bool Seed(const std::string& databasePath, std::string* why) {
    test::StorageLocation location{"sqlite", databasePath, ""};
    std::unique_ptr<server::Storage> storage = test::OpenStorage(location);
    // The comma expression stores the reason and then yields false, and every failure below
    // returns the same way.
    if (!storage) return *why = "cannot open the service's storage", false;
    auto account = storage->FindAccount("ivy");
    if (!account) return *why = account.error().message, false;
    for (int start = 0; start < kServerTasks; start += 1000) {
        // Each batch of 1000 goes into one write that is committed at its end, so a failure part
        // way leaves the earlier batches stored.
        auto write = storage->BeginWrite(account->nId, 1700000000);
        if (!write) return *why = write.error().message, false;
        for (int i = start; i < start + 1000; ++i) {
            server::StoredTask t;
            TaskRecord& r = t.record;
            r.sId = "srv-" + std::to_string(i);
            r.sTitle = "Task from the service " + std::to_string(i);
            // i % 4 picks the box: 0 gives inbox, 1 next, 2 and 3 plan; task 6 (6 % 4 = 2) is a
            // plan task.
            r.sAttribute = i % 4 == 0 ? "inbox" : i % 4 == 1 ? "next" : "plan";
            r.sProject = "Project " + std::to_string(i % 7);
            r.sContext = "context" + std::to_string(i % 5);
            r.vTags = {"tag" + std::to_string(i % 9)};
            r.nPriority = i % 4;
            r.tCreated = r.tUpdated = 1690000000 + i;
            // Plan tasks start between ten days before and nine days after now, since i % 20 - 10
            // runs from -10 to 9; task 2 starts eight days ago.
            if (r.sAttribute == "plan") r.tStartAt = Now() + (i % 20 - 10) * 86400;
            if (i % 3 == 0) r.tEndAt = Now() + (i % 30) * 86400;
            // Every 25th task repeats daily from five days ago, overriding any start set above;
            // task 50, a plan task, loses its own start this way.
            if (i % 25 == 0) {
                r.sMode = "daily";
                r.nCycle = 1;
                r.tStartAt = Now() - 5 * 86400;
            }
            if (i % 10 == 9) r.tCompleted = 1700000000;
            // Tasks with i % 11 == 3 get a reminder 900 seconds before their start, or an hour
            // from now when they have none; task 3 starts seven days ago.
            if (i % 11 == 3) {
                ReminderRecord reminder;
                reminder.sMode = "popup";
                reminder.sView = "relative";
                reminder.tTime = r.tStartAt ? r.tStartAt - 900 : Now() + 3600;
                t.vReminders.push_back(reminder);
            }
            // The project, context and tag a task names are created with it; the || chain stops at
            // the first call that fails and aborts the seed.
            if (!write.value()->PutTask(t) || !write.value()->EnsureProject(r.sProject) ||
                !write.value()->EnsureContext(r.sContext) || !write.value()->EnsureTag(r.vTags[0]))
                return *why = "writing a task failed", false;
        }
        if (!write.value()->Commit()) return *why = "commit failed", false;
    }
    return true;
}

// Reads every role of every row, as painting and a screen reader would.
std::size_t Paint(const QAbstractItemModel& model, const QModelIndex& parent = {}) {
    static const int kRoles[] = {
        Qt::DisplayRole,  Qt::CheckStateRole, Qt::AccessibleTextRole, RowKindRole,
        GroupCollapsedRole, GroupBucketRole,  GroupHeaderHiddenRole,  TaskIdRole,
        TaskRepeatNoRole, GeneratedRole,      MarkedRole,             PriorityRole,
        StartTextRole,    StartToneRole,      DeadlineTextRole,       DeadlineToneRole,
        RepeatingRole,    RepeatTextRole,     HasNotesRole,           NotesRole,
        HasReminderRole,  ReminderLinesRole,  ForwardedRole,          ForwardLinesRole,
        ContextRole,      ProjectRole,        TagsRole,               CanDragRole,
        AccessibleTextRole};
    std::size_t read = 0;
    // Each row is also the parent of a recursive call, so rows nested under group rows are read
    // too.
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        // Only the length of each value's string form is added up; the total just shows that
        // painting read something.
        for (int role : kRoles) read += static_cast<std::size_t>(model.data(index, role).toString().size());
        read += Paint(model, index);
    }
    return read;
}

// Counts finished sync cycles for the test loop; the worker reports into it while the loop polls
// Done, so both sides take the mutex.
class Cycles : public SyncReport {
public:
    void SetSyncDone(int done) override {
        std::lock_guard lock(m_mutex);
        if (done == 1) ++m_nDone;
    }
    void SetNewData(int) override {}
    int Done() {
        std::lock_guard lock(m_mutex);
        return m_nDone;
    }

private:
    std::mutex m_mutex;
    int m_nDone = 0;
};

TEST(PaintDuringSync, shouldShowWhatTheStoreHoldsWhileTheWorkerMerges) {
    // QCoreApplication keeps references to argc and argv, so they are static and outlive the
    // application object.
    static int argc = 1;
    static char name[] = "paint_during_sync_test";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    LoadLanguageTableFromText(0, BuiltinLanguageText());

    TempDir dir;
    test::TestCertificates certs;
    std::string why;
    std::filesystem::create_directories(dir.File("pki"));
    ASSERT_TRUE(test::MakeTestCertificates(dir.File("pki"), certs, &why)) << why;
    ServerProcess server(dir.File("server"), certs);
    ASSERT_TRUE(server.Init(&why)) << why;
    ASSERT_TRUE(server.AddUser("ivy", "ivy@example.com", "pw-ivy-secret", &why)) << why;
    // The service's storage is seeded after the account exists and before the server starts, so
    // the server starts on a full account.
    ASSERT_TRUE(Seed(server.DataDir() + "/wexo-server.db", &why)) << why;
    ASSERT_TRUE(server.Start(&why)) << why;

    TaskStore store(dir.File("client"));
    store.OpenDatabase();
    store.RelaxDurability();
    ASSERT_EQ(store.CreateSchema(), WX_OK);
    ASSERT_EQ(store.LoadStore(), WX_OK);
    // The device already holds an older copy of half the tasks: the merge
    // rewrites records the user interface is showing.
    {
        // All older copies go in one transaction; task 2 is stored here in next with the tag old,
        // while the service has it as a plan task with tag2.
        StoreTransaction transaction(store);
        for (int i = 0; i < kServerTasks; i += 2) {
            TaskRecord t;
            t.sId = "srv-" + std::to_string(i);
            t.sTitle = "Older copy " + std::to_string(i);
            t.sAttribute = i % 4 == 0 ? "inbox" : "next";
            t.vTags = {"old"};
            ASSERT_EQ(store.AddTask(t, false), WX_OK);
        }
        ASSERT_EQ(transaction.Commit(), WX_OK);
    }
    SetSessionAccount("ivy");
    SetSessionPassword("pw-ivy-secret");
    HttpContext context;
    // The HTTP context takes the credentials as callbacks: the account one returns the session
    // account set above, the password one g_strPassword.
    context.account = [] { return GetSessionAccount(); };
    context.password = [] { return g_strPassword; };
    context.sExtraCaFile = certs.sCaFile;
    HttpClient http(context);
    Cycles cycles;
    SyncEnvironment environment;
    environment.store = &store;
    environment.http = &http;
    environment.sApiBase = "https://localhost:" + std::to_string(server.Port());
    environment.report = &cycles;
    SyncEngine engine(environment);
    SyncWorker worker(engine);

    BoxBoard board(store);
    ASSERT_EQ(board.Show(Box::Next, GroupBy::Default), WX_OK);
    worker.Start();
    // Setting the sync event asks the worker for a cycle; the loop sets it again every 97
    // iterations so that cycles keep coming.
    g_hSyncEvent.Set();

    // The user interface thread: refresh, paint, and now and then a change
    // of its own, until three cycles are done.
    const Box boxes[] = {Box::Today, Box::Next, Box::Inbox, Box::Scheduled, Box::Completed};
    int iteration = 0, busy = 0, localChanges = 0;
    std::size_t painted = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (cycles.Done() < 3 && std::chrono::steady_clock::now() < deadline) {
        ++iteration;
        if (board.Refresh() == WX_S_STORE_BUSY) ++busy;
        painted += Paint(board.Tasks()) + Paint(board.Boxes()) + Paint(board.Projects()) +
                   Paint(board.Contexts()) + Paint(board.Tags());
        // Every fifth iteration adds an inbox task, a local change for a later cycle to push, and
        // then tries to complete the first task the Inbox list shows.
        if (iteration % 5 == 0) {
            TaskRecord t;
            t.sTitle = "typed while syncing " + std::to_string(iteration);
            t.sAttribute = "inbox";
            if (store.AddTask(t, true) == WX_OK) ++localChanges;
            const auto& shown = board.Lists();
            // try_to_lock never waits on the worker; the pointer taken from the shown lists is
            // used only when they were built from the store's current generation.
            std::unique_lock lock(store.Mutex(), std::try_to_lock);
            if (lock && shown.Generation() == store.Generation() &&
                !shown.List(Box::Inbox).empty()) {
                const TaskRecord* first = shown.List(Box::Inbox).front();
                if (store.CompleteTask(first->sId, first->sRepeatNo, true, true) == WX_OK)
                    ++localChanges;
            }
        }
        // Every 40 iterations the board switches box: iteration 40 shows boxes[1], Next, 80 Inbox,
        // and 200 wraps round to Today.
        if (iteration % 40 == 0) board.Show(boxes[(iteration / 40) % 5], GroupBy::Default);
        if (iteration % 97 == 0) g_hSyncEvent.Set();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));  // a paint every few ms
    }
    // The worker stops and the connections close before the checks, so the store no longer changes
    // while it is compared.
    worker.Stop();
    CloseHttpConnections();

    ASSERT_GE(cycles.Done(), 3) << "the worker did not finish its cycles";
    EXPECT_GT(painted, 0u);
    EXPECT_GT(localChanges, 0);
    RecordProperty("iterations", iteration);
    RecordProperty("busy", busy);

    // What is shown now equals what the store holds.
    ASSERT_EQ(board.Show(Box::Next, GroupBy::Default), WX_OK);
    // A separately built BoxLists serves as the reference for the board, which showing Next again
    // has just rebuilt from the store at rest.
    BoxLists fresh(store);
    ASSERT_EQ(fresh.Rebuild(), WX_OK);
    EXPECT_EQ(board.Tasks().TaskCount(), static_cast<int>(fresh.List(Box::Next).size()));
    // Row b of the box model is compared with InboxCount for row 0, TodayCount for row 1 and
    // otherwise the size of the list of Box b; row 3, for example, against
    // List(static_cast<Box>(3)).
    for (int b = 0; b < kBoxCount; ++b) {
        const int count = board.Boxes().index(b).data(BoxListModel::CountRole).toInt();
        const std::size_t expected = b == 0   ? fresh.InboxCount()
                                     : b == 1 ? fresh.TodayCount()
                                              : fresh.List(static_cast<Box>(b)).size();
        EXPECT_EQ(count, static_cast<int>(expected)) << "box " << b;
    }
    std::size_t stored = 0;
    {
        // The four collections are summed under the store's mutex; every seeded task must be among
        // them, and tasks added during the loop only raise the total.
        std::lock_guard lock(store.Mutex());
        stored = store.ActiveTasks().size() + store.CompletedTasks().size() +
                 store.TrashTasks().size() + store.RemovedTasks().size();
    }
    EXPECT_GE(stored, static_cast<std::size_t>(kServerTasks));
}

}  // namespace
