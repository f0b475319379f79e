// The sync engine and worker in this process, against a real wexo-server.
#include <gtest/gtest.h>

#include <filesystem>

#include <condition_variable>
#include <mutex>

#include "servertest/server_process.h"
#include "settings/session_account.h"
#include "sync/http_client.h"
#include "sync/net_status.h"
#include "sync/sync_engine.h"
#include "testsupport/sql_probe.h"
#include "testsupport/temp_dir.h"

using wexo::test::ServerProcess;
using wexo::test::TempDir;

namespace {

// Fixture that starts one server for the whole suite and gives each test a fresh store, HTTP
// client and sync environment.
class EngineTest : public testing::Test {
protected:
    // The steps run in this order: temp dir, certificates under pki, server init, user ivy, then
    // start. Each ASSERT returns from this function on failure, so the later steps are skipped.
    static void SetUpTestSuite() {
        s_dir = new TempDir;
        std::string why;
        s_certs = new wexo::test::TestCertificates;
        std::filesystem::create_directories(s_dir->File("pki"));
        ASSERT_TRUE(wexo::test::MakeTestCertificates(s_dir->File("pki"), *s_certs, &why)) << why;
        s_server = new ServerProcess(s_dir->File("server"), *s_certs);
        ASSERT_TRUE(s_server->Init(&why)) << why;
        ASSERT_TRUE(s_server->AddUser("ivy", "ivy@example.com", "pw-ivy-secret", &why)) << why;
        ASSERT_TRUE(s_server->Start(&why)) << why;
    }
    // Deletes in reverse order of creation, after closing the client's HTTP connections while the
    // server is still running.
    static void TearDownTestSuite() {
        wexo::CloseHttpConnections();
        delete s_server;
        delete s_certs;
        delete s_dir;
    }

    // The HTTP context reads the account and password through lambdas at request time. A test that
    // changes the session password after construction, as the relogin test does, therefore affects
    // later requests.
    EngineTest() {
        store.OpenDatabase();
        EXPECT_EQ(store.CreateSchema(), WX_OK);
        EXPECT_EQ(store.LoadStore(), WX_OK);
        SetSessionAccount("ivy");
        SetSessionPassword("pw-ivy-secret");
        wexo::HttpContext context;
        context.account = [] { return GetSessionAccount(); };
        context.password = [] { return g_strPassword; };
        context.sExtraCaFile = s_certs->sCaFile;
        http = std::make_unique<wexo::HttpClient>(context);
        environment.store = &store;
        environment.http = http.get();
        // The API base uses the port the running server reports, so the suite does not depend on a
        // fixed port.
        environment.sApiBase = "https://localhost:" + std::to_string(s_server->Port());
    }

    static TempDir* s_dir;
    static wexo::test::TestCertificates* s_certs;
    static ServerProcess* s_server;
    // dir is declared before store so it is constructed first; store is built from dir.Path() in
    // the member initialiser.
    TempDir dir;
    TaskStore store{dir.Path()};
    // environment keeps raw pointers to store and http, so both must outlive any engine built from
    // it.
    std::unique_ptr<wexo::HttpClient> http;
    wexo::SyncEnvironment environment;
};

TempDir* EngineTest::s_dir = nullptr;
wexo::test::TestCertificates* EngineTest::s_certs = nullptr;
ServerProcess* EngineTest::s_server = nullptr;

// Counts the cycles the worker reports, and sets the event twice more from
// inside the first cycle.
class CountingReport : public wexo::SyncReport {
public:
    // done == 0 marks a cycle start and done == 1 its end. The post-increment makes only the first
    // start set the event, twice in a row, while that cycle is still running.
    void SetSyncDone(int done) override {
        std::lock_guard lock(m_mutex);
        if (done == 0 && m_nStarted++ == 0) {
            wexo::g_hSyncEvent.Set();
            wexo::g_hSyncEvent.Set();
        }
        if (done == 1) ++m_nDone;
        m_cv.notify_all();
    }
    void SetNewData(int) override {}
    // Returns false if fewer than n cycles have finished within 30 seconds, so a stuck worker
    // fails the test instead of hanging it.
    bool WaitDone(int n) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(30), [&] { return m_nDone >= n; });
    }
    int Started() {
        std::lock_guard lock(m_mutex);
        return m_nStarted;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_nStarted = 0;
    int m_nDone = 0;
};

}  // namespace

// One Set starts cycle 1, which sets the event twice more. Exactly two starts are expected, so the
// two wake-ups must lead to one further cycle, and the event must be clear afterwards.
TEST_F(EngineTest, shouldRunOneFurtherCycleForTwoWakeUpsDuringACycle) {
    CountingReport report;
    environment.report = &report;
    wexo::SyncEngine engine(environment);
    wexo::SyncWorker worker(engine);
    worker.Start();
    wexo::g_hSyncEvent.Set();
    ASSERT_TRUE(report.WaitDone(2));
    worker.Stop();
    EXPECT_EQ(report.Started(), 2);
    EXPECT_FALSE(wexo::g_hSyncEvent.IsSet());
}

// The pull after a push must not overwrite a local edit made in between. The task keeps the new
// title and its "MOD" mark until the next cycle sends it.
TEST_F(EngineTest, shouldKeepAnEditMadeAfterThePushCopiedTheTask) {
    wexo::SyncEngine engine(environment);
    TaskRecord task;
    task.sTitle = "first";
    task.sAttribute = "next";
    ASSERT_EQ(store.AddTask(task, true), WX_OK);
    ASSERT_EQ(engine.PushLocalChanges(), WX_OK);

    // The user edits the task between the push and the pull of the cycle.
    TaskRecord edit = task;
    edit.sTitle = "second";
    ASSERT_EQ(store.ModifyTask(edit, true), WX_OK);
    int received = 0;
    ASSERT_EQ(engine.PullRemoteChanges(received), WX_OK);

    // stored points into the store and is read again after the second push and pull.
    TaskRecord* stored = nullptr;
    ASSERT_EQ(store.FindTask(task.sId, "", stored), WX_OK);
    EXPECT_EQ(stored->sTitle, "second");
    EXPECT_EQ(stored->sStatusLog, "MOD");

    // The next cycle sends it and the service's copy clears the mark.
    ASSERT_EQ(engine.PushLocalChanges(), WX_OK);
    ASSERT_EQ(engine.PullRemoteChanges(received), WX_OK);
    EXPECT_EQ(stored->sTitle, "second");
    EXPECT_EQ(stored->sStatusLog, "");
}

// The relogin callback counts prompts and returns false, which is a cancel. The first pull prompts
// once, fails as unauthorized and records that code in g_nLastNetError.
TEST_F(EngineTest, shouldStopAskingWhenTheReloginIsCancelled) {
    SetSessionPassword("wrong");
    int prompts = 0;
    environment.relogin = [&prompts] {
        ++prompts;
        return false;
    };
    wexo::SyncEngine engine(environment);
    int received = 0;
    EXPECT_EQ(engine.PullRemoteChanges(received), WX_E_NET_UNAUTHORIZED);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(g_nLastNetError, WX_E_NET_UNAUTHORIZED);

    wexo::g_bLoginDlgShown = 1;  // the start-up login dialog is up: no prompt at all
    EXPECT_EQ(engine.PullRemoteChanges(received), WX_E_NET_UNAUTHORIZED);
    EXPECT_EQ(prompts, 1);
    // g_bLoginDlgShown is a global, so it is reset here to keep it from leaking into later tests.
    wexo::g_bLoginDlgShown = 0;
}

// The first pull on an empty store sets LastSync above zero. The second must not move it back, and
// tasksync must still hold a single row.
TEST_F(EngineTest, shouldAskForEverythingFirstAndForChangesSinceTheLastSyncAfter) {
    wexo::SyncEngine engine(environment);
    int received = 0;
    ASSERT_EQ(engine.PullRemoteChanges(received), WX_OK);
    EXPECT_GT(store.LastSync(), 0);
    const std::int64_t first = store.LastSync();
    ASSERT_EQ(engine.PullRemoteChanges(received), WX_OK);
    EXPECT_GE(store.LastSync(), first);
    EXPECT_EQ(wexo::test::SqlProbe(store).Rows("select * from tasksync;").size(), 1u);
}

// One instant, 1299200700 = 2011-03-04 01:05:00 UTC, is rendered in each zone's local time with
// that zone's offset, URL-encoded. Kolkata is +05:30, so 01:05 becomes 06:35, with ':' as %3A, '+'
// as %2B and the space as '+'. New York is -0500, giving 20:05 on the previous day with an
// unencoded '-'.
TEST(UpdatedAfter, shouldCarryTheRealOffsetOfTheLocalZone) {
    const std::pair<const char*, const char*> cases[] = {
        {"UTC", "?updated_after=2011-03-04+01%3A05%3A00+%2B0000"},
        {"Asia/Shanghai", "?updated_after=2011-03-04+09%3A05%3A00+%2B0800"},
        {"Asia/Kolkata", "?updated_after=2011-03-04+06%3A35%3A00+%2B0530"},
        {"America/New_York", "?updated_after=2011-03-03+20%3A05%3A00+-0500"},
        {"Pacific/Kiritimati", "?updated_after=2011-03-04+15%3A05%3A00+%2B1400"},
    };
    for (const auto& [zone, query] : cases) {
        // Each iteration sets its own zone for the duration of that iteration.
        wexo::test::ScopedTimeZone tz(zone);
        EXPECT_EQ(wexo::UpdatedAfterQuery(1299200700), query) << zone;  // 2011-03-04 01:05:00 UTC
    }
}
