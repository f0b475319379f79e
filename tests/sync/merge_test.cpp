// The pull's merge against crafted answers: what the client keeps when the
// service (or something posing as it) sends entries it cannot use, answers
// that are not sync answers, or when the store fails half way.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/clock.h"
#include "store/task_store.h"
#include "sync/http_client.h"
#include "sync/net_status.h"
#include "sync/sync_engine.h"
#include "test_https_server.h"
#include "test_pki.h"
#include "testsupport/sql_probe.h"
#include "testsupport/temp_dir.h"

using namespace wexo;

namespace {

constexpr const char* kServerTime = "2026-03-01 10:00:00 +0000";
constexpr UnixTime kServerTimeValue = 1772359200;
constexpr UnixTime kEarlierSync = 1772272800;  // a day before

std::string Answer(const std::string& tasks, const std::string& serverTime = kServerTime,
                   const std::string& tags = "") {
    return R"({"server_time": ")" + serverTime + R"(", "resources": {"tasks": {"entries": [)" +
           tasks + R"(]}, "tags": {"entries": [)" + tags + "]}}}";
}

std::string TaskEntry(const std::string& idMember, const std::string& title,
                      const std::string& extra = "") {
    return "{" + idMember + R"(, "repeat_no": null, "title": ")" + title +
           R"(", "attribute": "next", "all_day": true)" + extra + "}";
}

class MergeTest : public testing::Test {
protected:
    MergeTest()
        : m_pki(test::MakeTestPki(m_certs.Path())),
          m_server(m_pki.sServerCert, m_pki.sServerKey),
          m_clock(kServerTimeValue),
          m_scoped(m_clock),
          store(m_data.Path()) {
        store.OpenDatabase();
        store.RelaxDurability();
        EXPECT_EQ(store.CreateSchema(), WX_OK);
        EXPECT_EQ(store.LoadStore(), WX_OK);
        EXPECT_EQ(store.WriteSyncTime(kEarlierSync), WX_OK);
        HttpContext context;
        context.account = [] { return std::string("ann"); };
        context.password = [] { return std::string("secret-pw"); };
        context.sExtraCaFile = m_pki.sCaFile;
        context.timeout = std::chrono::seconds(10);
        m_http = std::make_unique<HttpClient>(std::move(context));
        SyncEnvironment environment;
        environment.store = &store;
        environment.http = m_http.get();
        environment.sApiBase = m_server.Url("");
        engine = std::make_unique<SyncEngine>(std::move(environment));
        g_nLastNetError = WX_OK;
    }
    ~MergeTest() override { CloseHttpConnections(); }

    WxResult Pull(const std::string& answer, int& received) {
        m_server.SetSyncAnswer(answer);
        return engine->PullRemoteChanges(received);
    }

    void AddLocal(const std::string& id, const std::string& title) {
        TaskRecord t;
        t.sId = id;
        t.sTitle = title;
        t.sAttribute = "next";
        ASSERT_EQ(store.AddTask(t, false), WX_OK);
    }

    std::size_t TaskRows() { return test::SqlProbe(store).Rows("SELECT id FROM task;").size(); }
    std::size_t TasksInMemory() {
        return store.ActiveTasks().size() + store.CompletedTasks().size() +
               store.TrashTasks().size() + store.RemovedTasks().size();
    }
    std::string StoredSyncTime() {
        const auto rows = test::SqlProbe(store).Rows("SELECT synctime FROM tasksync;");
        return rows.empty() ? "" : rows[0].at("synctime");
    }

    test::TempDir m_certs;
    test::TempDir m_data;
    test::TestPki m_pki;
    test::TestHttpsServer m_server;
    ManualClock m_clock;
    ScopedClock m_scoped;
    std::unique_ptr<HttpClient> m_http;

public:
    TaskStore store;
    std::unique_ptr<SyncEngine> engine;
};

}  // namespace

TEST_F(MergeTest, shouldSkipTaskEntriesWithoutAUsableIdAndKeepTheRest) {
    const std::string entries =
        TaskEntry(R"("title2": 1)", "no id") + "," + TaskEntry(R"("id": null)", "null id") + "," +
        TaskEntry(R"("id": 42)", "number id") + "," + TaskEntry(R"("id": "")", "empty id") + "," +
        TaskEntry(R"("id": "good")", "kept");
    const std::string tags = R"({"name": ""}, {"name": 7}, {"name": "home"})";
    int received = 0;

    ASSERT_EQ(Pull(Answer(entries, kServerTime, tags), received), WX_OK);

    EXPECT_EQ(received, 1);
    EXPECT_EQ(TasksInMemory(), 1u);
    TaskRecord* kept = nullptr;
    ASSERT_EQ(store.FindTask("good", "", kept), WX_OK);
    EXPECT_EQ(kept->sTitle, "kept");
    EXPECT_EQ(TaskRows(), 1u);
    EXPECT_EQ(store.Tags().size(), 1u);
    EXPECT_EQ(store.Tags().count("home"), 1u);
    EXPECT_EQ(store.LastSync(), kServerTimeValue);
}

// An answer that is not a sync answer must not move the time the next pull
// asks from: a bogus time would make later pulls miss changes.
TEST_F(MergeTest, shouldChangeNothingForAnAnswerWithoutResourcesOrAValidServerTime) {
    const std::string task = TaskEntry(R"("id": "t1")", "from a bogus answer");
    const std::string answers[] = {
        R"({"server_time": ")" + std::string(kServerTime) + R"("})",
        R"({"server_time": ")" + std::string(kServerTime) + R"(", "resources": []})",
        R"({"resources": {"tasks": {"entries": [)" + task + "]}}}",
        Answer(task, "2026-02-30 25:61:61 +0000"),
        Answer(task, "yesterday"),
        R"({"server_time": 1772359200, "resources": {"tasks": {"entries": [)" + task + "]}}}",
        "[]",
    };
    for (const std::string& answer : answers) {
        SCOPED_TRACE(answer);
        g_nLastNetError = WX_OK;
        int received = 0;
        EXPECT_EQ(Pull(answer, received), WX_E_BAD_JSON);
        EXPECT_EQ(g_nLastNetError, WX_E_BAD_JSON);
        EXPECT_EQ(received, 0);
        EXPECT_EQ(TasksInMemory(), 0u);
        EXPECT_EQ(TaskRows(), 0u);
        EXPECT_EQ(store.LastSync(), kEarlierSync);
        EXPECT_EQ(StoredSyncTime(), std::to_string(kEarlierSync));
    }
}

TEST_F(MergeTest, shouldCommitNothingWhenTheStoreFailsHalfWay) {
    AddLocal("old", "before the pull");
    const std::uint64_t before = store.Generation();
    // The file refuses the second entry (as a full disk would); the first
    // went in before.
    ASSERT_TRUE(test::SqlProbe(store).Exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON task WHEN NEW.title = 'fails' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    const std::string entries = TaskEntry(R"("id": "first")", "goes in first") + "," +
                                TaskEntry(R"("id": "second")", "fails");
    int received = 0;

    EXPECT_EQ(Pull(Answer(entries), received), WX_E_SQL_EXEC);

    EXPECT_EQ(g_nLastNetError, WX_E_SQL_EXEC);
    EXPECT_EQ(received, 1);  // the lists must be rebuilt
    EXPECT_EQ(TaskRows(), 1u);
    EXPECT_EQ(TasksInMemory(), 1u);
    TaskRecord* task = nullptr;
    EXPECT_EQ(store.FindTask("first", "", task), WX_ERROR_NOT_FOUND);
    ASSERT_EQ(store.FindTask("old", "", task), WX_OK);
    EXPECT_EQ(task->sTitle, "before the pull");
    EXPECT_EQ(store.LastSync(), kEarlierSync);
    EXPECT_EQ(StoredSyncTime(), std::to_string(kEarlierSync));
    // Whatever kept pointers into the store must notice.
    EXPECT_GT(store.Generation(), before);
    std::vector<TaskKey> changed;
    EXPECT_FALSE(store.ChangedTasksSince(before, changed));
}

TEST_F(MergeTest, shouldTreatImpossibleTimeFieldsAsAbsent) {
    const std::string entries = TaskEntry(R"("id": "t")", "dated",
                                          R"(, "end_at": "2026-02-30 25:61:61 +0000",)"
                                          R"( "start_at": "2026-02-28 09:00:00 +0000")");
    int received = 0;
    ASSERT_EQ(Pull(Answer(entries), received), WX_OK);
    TaskRecord* task = nullptr;
    ASSERT_EQ(store.FindTask("t", "", task), WX_OK);
    EXPECT_EQ(task->tEndAt, 0);
    EXPECT_EQ(task->tStartAt, 1772269200);
}
