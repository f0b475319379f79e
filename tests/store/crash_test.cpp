// A child process changes the store without pause and is killed with SIGKILL
// at a random moment. The reopened store must hold every change the child
// saw committed, whole (task row and every link row), and nothing
// half-written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "store/task_store.h"
#include "testsupport/sql_probe.h"
#include "testsupport/temp_dir.h"

namespace {

// Operation j either adds task "t<j>" with j % 4 links of each kind, or (every
// fourth) rewrites task "t<j-2>" with a new title, new links and completes it.
// A task's title "<n>" always tells how many links of each kind it has.
bool IsRewrite(int j) { return j % 4 == 3; }
int AddedLinks(int j) { return j % 4; }
int RewrittenLinks(int j) { return (j * 7) % 5; }

void SetLinks(TaskRecord& t, int n, std::vector<ReminderRecord>& reminders, std::vector<AssignItem>& assigns) {
    reminders.assign(n, ReminderRecord{"popup", "absolute", 100, 0, "", ""});
    assigns.assign(n, AssignItem{"x@example.com", "pending", "", ""});
    t.sTitle = std::to_string(n);
    t.vTags.clear();
    t.vReminders.clear();
    t.vAssignItems.clear();
    for (int k = 0; k < n; ++k) {
        t.vTags.push_back("tag" + std::to_string(k));
        t.vReminders.push_back(&reminders[k]);
        t.vAssignItems.push_back(&assigns[k]);
    }
}

[[noreturn]] void RunChild(const std::string& dir, int ackFd) {
    TaskStore store(dir);
    store.OpenDatabase();
    if (store.CreateSchema() != WX_OK || store.LoadStore() != WX_OK) _exit(2);
    std::vector<ReminderRecord> reminders;
    std::vector<AssignItem> assigns;
    for (int j = 0; j < 100000; ++j) {
        WxResult status;
        if (IsRewrite(j)) {
            TaskRecord t;
            TaskRecord* stored = nullptr;
            store.FindTask("t" + std::to_string(j - 2), "", stored);
            t = *stored;
            SetLinks(t, RewrittenLinks(j), reminders, assigns);
            status = store.ModifyTask(t, true);
            if (status == WX_OK) status = store.CompleteTask(t.sId, "", true, true);
        } else {
            TaskRecord t;
            t.sId = "t" + std::to_string(j);
            SetLinks(t, AddedLinks(j), reminders, assigns);
            status = store.AddTask(t, false);
        }
        if (status != WX_OK) _exit(3);
        if (write(ackFd, &j, sizeof j) != sizeof j) _exit(4);
    }
    _exit(0);
}

size_t Count(TaskStore& store, const char* table, const std::string& id) {
    return wexo::test::SqlProbe(store)
        .Rows(std::string("SELECT * FROM ") + table + " WHERE taskid = ? AND repeat_no = '';", {id})
        .size();
}

}  // namespace

TEST(StoreCrash, shouldHoldEveryCommittedChangeWholeAfterSigkill) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);

    for (int round = 0; round < 4; ++round) {
        wexo::test::TempDir dir;
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            RunChild(dir.Path(), fds[1]);
        }
        close(fds[1]);

        const int killAfter = std::uniform_int_distribution<int>(5, 250)(random);
        int lastAck = -1, j = 0;
        while (lastAck < killAfter && read(fds[0], &j, sizeof j) == sizeof j) lastAck = j;
        // Not a wait for anything: the pause puts the kill at a random point
        // inside the child's next operations rather than at their start.
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
        kill(child, SIGKILL);
        int wstatus = 0;
        waitpid(child, &wstatus, 0);
        while (read(fds[0], &j, sizeof j) == sizeof j) lastAck = j;  // acks already in the pipe
        close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(wstatus)) << "child ended on its own: " << wstatus;
        ASSERT_GE(lastAck, killAfter);

        TaskStore store(dir.Path());
        store.OpenDatabase();
        ASSERT_EQ(store.CreateSchema(), WX_OK) << store.LastError();
        ASSERT_EQ(store.LoadStore(), WX_OK) << store.LastError();

        // Every acknowledged change is there; the one in flight may or may not be.
        for (int op = 0; op <= lastAck; ++op) {
            const int target = IsRewrite(op) ? op - 2 : op;
            TaskRecord* t = nullptr;
            ASSERT_EQ(store.FindTask("t" + std::to_string(target), "", t), WX_OK) << "op " << op;
            if (IsRewrite(op)) {
                // A later rewrite of the same task cannot exist: each task is rewritten once.
                EXPECT_EQ(t->sTitle, std::to_string(RewrittenLinks(op))) << "op " << op;
                EXPECT_NE(t->tCompleted, 0) << "op " << op;
            }
        }
        const std::vector<SProperty> rows = wexo::test::SqlProbe(store).Rows("SELECT id FROM task;");
        for (const SProperty& row : rows) {
            const std::string& id = row.at("id");
            const int index = std::stoi(id.substr(1));
            EXPECT_LE(index, lastAck + 1) << id;
            TaskRecord* t = nullptr;
            ASSERT_EQ(store.FindTask(id, "", t), WX_OK);
            const size_t n = std::stoul(t->sTitle);
            EXPECT_EQ(Count(store, "reminder", id), n) << id;
            EXPECT_EQ(Count(store, "assign_item", id), n) << id;
            EXPECT_EQ(Count(store, "task_tag", id), n) << id;
            EXPECT_EQ(t->vReminders.size(), n) << id;
            EXPECT_EQ(t->vTags.size(), n) << id;
        }
    }
}
