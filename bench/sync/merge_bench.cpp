// The pull's merge: a sync answer of N tasks from an HTTPS peer on loopback
// into a store that holds
//   - nothing (BM_PullIntoEmptyStore),
//   - the same tasks, unchanged here (BM_PullOverSyncedTasks),
//   - the same tasks, each changed here since the last sync, so that every
//     entry is merged field by field with the local changes
//     (BM_PullOverLocalChanges),
// and the three-way merge of one task alone (BM_MergeTask). The time
// includes the download from the peer; BM_DownloadAnswer gives that part.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "base/clock.h"
#include "store/task_store.h"
#include "sync/http_client.h"
#include "sync/sync_engine.h"
#include "sync/task_merge.h"
#include "test_https_server.h"
#include "test_pki.h"
#include "testsupport/temp_dir.h"
#include "wire/json_values.h"
#include "wire/record_writers.h"

namespace {

using namespace wexo;
namespace fs = std::filesystem;

// The manual clock's time. The templates record their last sync an hour before it, and the
// service's changes are stamped 100 s after it.
constexpr UnixTime kSynced = 1700000000;

// The task keeps a pointer to the reminder stored next to it. Samples are handed out in a
// unique_ptr, so the reminder's address does not change.
struct Sample {
    TaskRecord task;
    ReminderRecord reminder;
};

// A task of ordinary size: title, notes, project, context, two tags, a
// reminder, a weekly rule on every fifth.
std::unique_ptr<Sample> MakeTask(int i, const std::string& title) {
    auto s = std::make_unique<Sample>();
    TaskRecord& t = s->task;
    // The same i always gives the same id, e.g. 7 gives bench-task-100007==, which lets the
    // service's entries match the tasks already in the store.
    t.sId = "bench-task-" + std::to_string(100000 + i) + "==";
    t.sTitle = title + " " + std::to_string(i);
    t.sNotes = "Notes of task " + std::to_string(i) + ": a sentence or two of detail";
    t.sProject = "Project " + std::to_string(i % 20);
    t.sContext = "@context" + std::to_string(i % 8);
    t.sAttribute = i % 3 == 0 ? "next" : "plan";
    t.nPriority = i % 4;
    t.tCreated = t.tUpdated = 1690000000 + i;
    t.tEndAt = 1700086400 + i * 60;
    t.vTags = {"tag" + std::to_string(i % 30), "tag" + std::to_string((i + 7) % 30)};
    // Tasks 0, 5, 10, … get the weekly rule.
    if (i % 5 == 0) {
        t.sMode = "weekly";
        t.nCycle = 1;
        t.sDay = "1,3";
    }
    // The reminder carries the task's id, so it has to be built after sId is set.
    s->reminder = {"popup", "absolute", 1700000000 + i * 60, 0, t.sId, ""};
    t.vReminders = {&s->reminder};
    return s;
}

// The tasks as the service sends them, changed there (a new title) at
// revision 2.
std::string Answer(int tasks) {
    // Every entry has the same id as a stored task, a new title, tUpdated of kSynced + 100 and
    // revision 2, against revision 1 in the templates.
    Json::Value answer(Json::objectValue);
    answer["server_time"] = "2023-11-15 00:00:00 +0000";
    Json::Value& entries = answer["resources"]["tasks"]["entries"];
    entries = Json::Value(Json::arrayValue);
    for (int i = 0; i < tasks; ++i) {
        auto s = MakeTask(i, "changed at the service");
        s->task.tUpdated = kSynced + 100;
        Json::Value entry = TaskToValue(s->task, WireForm::Answer);
        entry["revision"] = 2;
        entries.append(entry);
    }
    return WriteBody(answer);
}

// The integer value of each case also names its template folder: "0", "1" and "2".
enum class Held { kNothing, kUnchanged, kChangedHere };

// A store file holding the tasks at revision 1, as a template to copy.
class Fixture {
public:
    // m_pki's initialiser reads m_certs, and m_server's reads m_pki; both work only because of the
    // member declaration order. Each template is built once per size, and the benchmarks copy one
    // per iteration.
    explicit Fixture(int tasks)
        : m_pki(test::MakeTestPki(m_certs.Path())),
          m_server(m_pki.sServerCert, m_pki.sServerKey),
          m_clock(kSynced),
          m_scoped(m_clock) {
        m_server.SetSyncAnswer(Answer(tasks));
        for (Held held : {Held::kNothing, Held::kUnchanged, Held::kChangedHere}) {
            const std::string dir = m_templates.File(std::to_string(static_cast<int>(held)));
            TaskStore store(dir);
            store.OpenDatabase();
            store.CreateSchema();
            store.LoadStore();
            // The stored last sync is kSynced − 3600, an hour before the clock.
            store.WriteSyncTime(kSynced - 3600);
            StoreTransaction transaction(store);
            // With kNothing the condition stops the loop at once, so that template holds only the
            // schema and the sync time.
            for (int i = 0; held != Held::kNothing && i < tasks; ++i) {
                auto s = MakeTask(i, "as synced");
                store.ApplyServiceTask(s->task, 1);
                // The local edit changes the priority and adds a tag, while the service changes
                // the title. The pull then has to combine both sides.
                if (held == Held::kChangedHere) {
                    TaskRecord edited = s->task;
                    edited.nPriority = 3;
                    edited.vTags.push_back("local");
                    store.ModifyTask(edited, true);
                }
            }
            transaction.Commit();
        }
    }

    // A copy of a template, open and loaded, and an engine for it.
    void Open(Held held) {
        // The engine is given raw pointers to the store and the HTTP client, so it is destroyed
        // first.
        m_engine.reset();
        m_http.reset();
        m_store.reset();
        // The work folder is emptied before the template is copied in recursively.
        fs::remove_all(m_work.Path());
        fs::copy(m_templates.File(std::to_string(static_cast<int>(held))), m_work.Path(),
                 fs::copy_options::recursive);
        m_store = std::make_unique<TaskStore>(m_work.Path());
        m_store->OpenDatabase();
        m_store->CreateSchema();
        m_store->LoadStore();
        HttpContext context;
        context.account = [] { return std::string("ann"); };
        context.password = [] { return std::string("secret"); };
        context.sExtraCaFile = m_pki.sCaFile;
        m_http = std::make_unique<HttpClient>(context);
        SyncEnvironment environment;
        environment.store = m_store.get();
        environment.http = m_http.get();
        environment.sApiBase = m_server.Url("");
        m_engine = std::make_unique<SyncEngine>(environment);
    }

    SyncEngine& Engine() { return *m_engine; }
    HttpClient& Http() { return *m_http; }
    std::string Url(const char* path) { return m_server.Url(path); }

private:
    test::TempDir m_certs;
    test::TempDir m_templates;
    test::TempDir m_work;
    test::TestPki m_pki;
    test::TestHttpsServer m_server;
    ManualClock m_clock;
    ScopedClock m_scoped;
    std::unique_ptr<TaskStore> m_store;
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<SyncEngine> m_engine;
};

// Fixtures are cached per task count, so the server, the certificates and the templates are built
// once per size.
Fixture& FixtureFor(int tasks) {
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    auto& f = fixtures[tasks];
    if (!f) f = std::make_unique<Fixture>(tasks);
    return *f;
}

// Copying and loading the template happen while timing is paused, so the timed part is
// PullRemoteChanges alone, download included. A pull that reports zero received tasks counts as a
// failure.
void Pull(benchmark::State& state, Held held) {
    Fixture& f = FixtureFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        f.Open(held);
        state.ResumeTiming();
        int received = 0;
        if (f.Engine().PullRemoteChanges(received) != WX_OK || !received)
            state.SkipWithError("the pull failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PullIntoEmptyStore(benchmark::State& state) {
    Pull(state, Held::kNothing);
}
void BM_PullOverSyncedTasks(benchmark::State& state) {
    Pull(state, Held::kUnchanged);
}
void BM_PullOverLocalChanges(benchmark::State& state) {
    Pull(state, Held::kChangedHere);
}
// Five iterations of 10,000 tasks each report 50,000 items.
BENCHMARK(BM_PullIntoEmptyStore)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PullOverSyncedTasks)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PullOverLocalChanges)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Opens once and reuses the same client for every iteration, timing only the GET of the sync
// answer.
void BM_DownloadAnswer(benchmark::State& state) {
    Fixture& f = FixtureFor(static_cast<int>(state.range(0)));
    f.Open(Held::kNothing);
    for (auto _ : state) {
        std::string body;
        if (f.Http().HttpGet(f.Url("/v1/sync_many"), body) != 200) state.SkipWithError("no answer");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DownloadAnswer)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Base and local both start "as synced". Local then changes the priority and adds a tag, and
// remote has the new title. The local side is stamped kSynced + 50 and the remote side kSynced +
// 100.
void BM_MergeTask(benchmark::State& state) {
    auto base = MakeTask(7, "as synced");
    auto local = MakeTask(7, "as synced");
    local->task.nPriority = 3;
    local->task.vTags.push_back("local");
    auto remote = MakeTask(7, "changed at the service");
    for (auto _ : state)
        benchmark::DoNotOptimize(
            MergeTask({local->task, kSynced + 50}, &base->task, {remote->task, kSynced + 100}));
}
BENCHMARK(BM_MergeTask);

}  // namespace

BENCHMARK_MAIN();
