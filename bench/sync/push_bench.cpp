// The push of marked tasks to a real wexo-server (SQLite, every commit
// flushed) on loopback, with one connection or several in flight at once.
// The pull that follows a push in a sync cycle is not part of it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "servertest/server_process.h"
#include "servertest/test_ca.h"
#include "store/task_store.h"
#include "sync/http_client.h"
#include "sync/sync_engine.h"
#include "testsupport/temp_dir.h"

namespace {

using namespace wexo;

// Members are destroyed in reverse order, so the server process is stopped before the certificates
// and the directory it runs from are removed.
struct Service {
    test::TempDir dir;
    test::TestCertificates certificates;
    std::unique_ptr<test::ServerProcess> server;
};

// Builds the service once, on the first call, through a function-local static. Any failure leaves
// server null, and then this call and every later one return nullptr without trying again.
Service* TheService() {
    static std::unique_ptr<Service> service = [] {
        auto s = std::make_unique<Service>();
        std::string why;
        std::filesystem::create_directories(s->dir.File("pki"));
        if (!test::MakeTestCertificates(s->dir.File("pki"), s->certificates, &why)) return s;
        s->server = std::make_unique<test::ServerProcess>(s->dir.File("server"), s->certificates);
        if (!s->server->Init(&why) ||
            !s->server->AddUser("pusher", "pusher@example.com", "bench-password", &why) ||
            !s->server->Start(&why))
            s->server.reset();
        return s;
    }();
    return service->server ? service.get() : nullptr;
}

// Each round rebuilds a store of 1,000 tasks with timing paused, then times only PushLocalChanges;
// range(0) is the number of push connections, from 1 to 4.
void BM_PushMarkedTasks(benchmark::State& state) {
    Service* service = TheService();
    if (!service) {
        state.SkipWithError("the server did not start");
        return;
    }
    constexpr int kTasks = 1000;
    test::TempDir data;
    HttpContext context;
    context.account = [] { return std::string("pusher"); };
    context.password = [] { return std::string("bench-password"); };
    context.sExtraCaFile = service->certificates.sCaFile;
    HttpClient http(context);
    std::unique_ptr<TaskStore> store;
    std::unique_ptr<SyncEngine> engine;
    for (auto _ : state) {
        state.PauseTiming();
        // The engine goes first because its environment holds a raw pointer to the store.
        engine.reset();
        store.reset();
        // Removing the folder makes every round start from an empty database rather than the
        // previous round's data.
        std::filesystem::remove_all(data.Path());
        store = std::make_unique<TaskStore>(data.Path());
        store->OpenDatabase();
        store->CreateSchema();
        store->LoadStore();
        {
            StoreTransaction transaction(*store);
            for (int i = 0; i < kTasks; ++i) {
                TaskRecord t;
                t.sTitle = "Task number " + std::to_string(i);
                t.sAttribute = "next";
                // Projects cycle over four names, and every third task counting from 0 is tagged,
                // which is 334 of the 1,000.
                t.sProject = "Project " + std::to_string(i % 4);
                if (i % 3 == 0) t.vTags = {"errands"};
                store->AddTask(t, true);
            }
            transaction.Commit();
        }
        SyncEnvironment environment;
        environment.store = store.get();
        environment.http = &http;
        environment.sApiBase = "https://localhost:" + std::to_string(service->server->Port());
        environment.nPushConnections = static_cast<std::size_t>(state.range(0));
        engine = std::make_unique<SyncEngine>(environment);
        state.ResumeTiming();
        if (engine->PushLocalChanges() != WX_OK) state.SkipWithError("the push failed");
    }
    engine.reset();
    CloseHttpConnections();
    // With Iterations(3), each argument reports 3 × 1,000 = 3,000 tasks.
    state.SetItemsProcessed(state.iterations() * kTasks);
}
// Wall-clock time is used because the push waits on the server process, whose work this thread's
// CPU time would not include.
BENCHMARK(BM_PushMarkedTasks)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
