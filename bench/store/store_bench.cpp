// Task store at 100,000 tasks: load time, peak memory of a load, and the
// latency of single changes.
//
//   store_bench                       all benchmarks (builds the fixture file once)
//   store_bench --peak-load DIR       loads DIR's database and prints time and peak RSS
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "store/task_store.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTasks = 100000;

// A fixed path under the temporary folder, so a fixture that is already built is reused by later
// runs.
std::string FixtureDir() { return (fs::temp_directory_path() / "wexo-store-bench-100k").string(); }

// 100k tasks; every 3rd has two tags, every 5th two reminders, every 10th an assignment.
void BuildFixture(const std::string& dir) {
    // An existing database file counts as a finished fixture and its contents are not checked, so
    // after changing the generator below the folder has to be removed.
    if (fs::exists(fs::path(dir) / kCurrentDbFile)) return;
    fs::create_directories(dir);
    TaskStore store(dir);
    store.OpenDatabase();
    store.CreateSchema();
    // One transaction wraps all 100,000 adds, and the Commit at the end makes them durable
    // together.
    StoreTransaction transaction(store);
    ReminderRecord reminders[2] = {{"popup", "absolute", 1700000000, 0, "", ""},
                                   {"email", "relative", 1700003600, 0, "", ""}};
    AssignItem assign{"mate@example.com", "pending", "", ""};
    for (int i = 0; i < kTasks; ++i) {
        TaskRecord t;
        t.sTitle = "Task number " + std::to_string(i) + " with a title of ordinary length";
        t.sNotes = i % 7 == 0 ? std::string(300, 'n') : "";
        // The attribute cycles with i % 4: task 5 gives 1, so it gets "next", and task 6 gives 2,
        // so it gets "plan".
        t.sAttribute = i % 4 == 0 ? "inbox" : i % 4 == 1 ? "next" : i % 4 == 2 ? "plan" : "noplan";
        t.sProject = "Project " + std::to_string(i % 40);
        t.sContext = "@ctx" + std::to_string(i % 12);
        // Start times are one minute apart: task 2 starts 120 s after task 0.
        t.tStartAt = 1700000000 + i * 60;
        t.tCompleted = i % 9 == 0 ? 1700000000 : 0;
        if (i % 3 == 0) t.vTags = {"home", "tag" + std::to_string(i % 50)};
        // These point into the reminders array on the stack, so they stay valid only while this
        // function runs.
        if (i % 5 == 0) t.vReminders = {&reminders[0], &reminders[1]};
        if (i % 10 == 0) t.vAssignItems = {&assign};
        if (store.AddTask(t, true) != WX_OK) {
            std::fprintf(stderr, "fixture: %s\n", store.LastError().c_str());
            std::exit(1);
        }
    }
    transaction.Commit();
}

}  // namespace

struct StoreTestAccess {
    static void Exec(TaskStore& store, const std::string& sql) { store.ExecScript(sql); }
};

namespace {

// A private copy of the fixture, so that changes do not pile up in it.
std::unique_ptr<TaskStore> OpenCopy(const char* journal) {
    const std::string fixture = FixtureDir();
    BuildFixture(fixture);
    const std::string copy = fixture + "-copy";
    // copy_file with no options fails when the target exists, so the old copy has to go first.
    fs::remove_all(copy);
    fs::create_directories(copy);
    fs::copy_file(fs::path(fixture) / kCurrentDbFile, fs::path(copy) / kCurrentDbFile);
    auto store = std::make_unique<TaskStore>(copy);
    store->OpenDatabase();
    StoreTestAccess::Exec(*store, journal);
    store->CreateSchema();
    store->LoadStore();
    return store;
}

// Indexed by state.range(0) from DenseRange(0, 2), and matched by position with kJournalNames for
// the label.
constexpr const char* kJournals[] = {
    "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;",
    "PRAGMA journal_mode=TRUNCATE; PRAGMA synchronous=FULL;",
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;",
};
constexpr const char* kJournalNames[] = {"delete_full", "truncate_full", "wal_normal"};

// Loads the shared fixture directly instead of a copy. Each of the three iterations loads all
// 100,000 tasks.
void BM_LoadStore(benchmark::State& state) {
    BuildFixture(FixtureDir());
    for (auto _ : state) {
        TaskStore store(FixtureDir());
        store.OpenDatabase();
        store.CreateSchema();
        if (store.LoadStore() != WX_OK) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(store.ActiveTasks().size());
    }
}
BENCHMARK(BM_LoadStore)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every iteration adds one more task to the private copy, so the table grows by one per iteration.
void BM_AddTask(benchmark::State& state) {
    auto store = OpenCopy(kJournals[state.range(0)]);
    state.SetLabel(kJournalNames[state.range(0)]);
    for (auto _ : state) {
        TaskRecord t;
        t.sTitle = "new";
        t.sAttribute = "next";
        t.vTags = {"home"};
        if (store->AddTask(t, true) != WX_OK) state.SkipWithError("add failed");
    }
}
// DenseRange(0, 2) runs the benchmark once for each journal mode, 0, 1 and 2.
BENCHMARK(BM_AddTask)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The state changes cycle through tasks spread over the whole table.
template <typename Op>
void RunOnTasks(benchmark::State& state, Op op) {
    // The keys are collected once, before timing starts, from the active tasks of the freshly
    // loaded copy.
    auto store = OpenCopy(kJournals[state.range(0)]);
    state.SetLabel(kJournalNames[state.range(0)]);
    std::vector<TaskKey> keys;
    for (const auto& [key, task] : store->ActiveTasks()) keys.push_back(key);
    size_t i = 0;
    for (auto _ : state) {
        // i is incremented before op gets it, so the first op sees 1. With 1000 keys, the first
        // three picks are 0, 7919 % 1000 = 919 and 15838 % 1000 = 838.
        const TaskKey& key = keys[(i++ * 7919) % keys.size()];
        if (op(*store, key, i) != WX_OK) state.SkipWithError("operation failed");
    }
}

void BM_ModifyTask(benchmark::State& state) {
    RunOnTasks(state, [](TaskStore& s, const TaskKey& key, size_t i) {
        TaskRecord* t = nullptr;
        s.FindTask(key.first, key.second, t);
        // A copy of the current record with only the title changed, and i in the title so each
        // edit differs from the one before.
        TaskRecord edit = *t;
        edit.sTitle = "edited " + std::to_string(i);
        return s.ModifyTask(edit, true);
    });
}
BENCHMARK(BM_ModifyTask)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_CompleteTask(benchmark::State& state) {
    RunOnTasks(state, [](TaskStore& s, const TaskKey& key, size_t i) {
        // i starts at 1, so the last argument is true on the first iteration and then alternates.
        return s.CompleteTask(key.first, key.second, true, i % 2 == 1);
    });
}
BENCHMARK(BM_CompleteTask)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_TrashTask(benchmark::State& state) {
    RunOnTasks(state, [](TaskStore& s, const TaskKey& key, size_t i) {
        return s.TrashTask(key.first, key.second, true, i % 2 == 1);
    });
}
BENCHMARK(BM_TrashTask)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_DeleteTask(benchmark::State& state) {
    RunOnTasks(state, [](TaskStore& s, const TaskKey& key, size_t) { return s.DeleteTask(key.first, key.second, true); });
}
BENCHMARK(BM_DeleteTask)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// User plus system CPU time of the whole process, in milliseconds: 1 s of user time and 250000 µs
// of system time give 1000 + 250 = 1250 ms.
double CpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// The load as the first thing in a process (as at a program's start): wall
// and CPU time, peak memory, and what freeing the store at the end costs.
int PeakLoad(const char* dir) {
    // Wall time and CPU time cover opening, schema and load. Nothing is done before this in a
    // --peak-load run.
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuMs();
    auto store = std::make_unique<TaskStore>(dir);
    store->OpenDatabase();
    store->CreateSchema();
    WxResult status = store->LoadStore();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double cpuMs = CpuMs() - cpuStart;
    rusage usage{};
    // ru_maxrss is the peak and is read before the store is freed. Linux reports it in KiB, so
    // dividing by 1024.0 gives MiB.
    getrusage(RUSAGE_SELF, &usage);
    // Tasks are counted across all four lists the store keeps.
    const size_t tasks = store->ActiveTasks().size() + store->CompletedTasks().size() +
                         store->TrashTasks().size() + store->RemovedTasks().size();
    const size_t reminders = store->ReminderCount();
    const double freeStart = CpuMs();
    // Freeing is measured in CPU time only, from freeStart to the CpuMs call in the printf.
    store.reset();
    std::printf(
        "loaded %zu tasks, %zu reminders in %.0f ms (CPU %.0f ms), peak RSS %.1f MiB; "
        "freeing them: CPU %.0f ms (status %u)\n",
        tasks, reminders, ms, cpuMs, usage.ru_maxrss / 1024.0, CpuMs() - freeStart, status);
    return status == WX_OK ? 0 : 1;
}

}  // namespace

// --peak-load and --build-fixture are handled before benchmark::Initialize, so those runs never
// start the benchmark library. --build-fixture prints the fixture folder, which can then be given
// to --peak-load as DIR.
int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--peak-load") == 0) return PeakLoad(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "--build-fixture") == 0) {
        BuildFixture(FixtureDir());
        std::printf("%s\n", FixtureDir().c_str());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
