// The two halves of a sync answer inside the server, without HTTP: reading
// an account's changes from SQLite and writing them as JSON.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_tasks.h"
#include "server/answers.h"
#include "server/storage_backends.h"
#include "testsupport/temp_dir.h"

namespace {

using namespace wexo;

// Members are destroyed in reverse order, so storage closes before dir removes the database file
// under it.
struct Filled {
    test::TempDir dir;
    std::unique_ptr<server::Storage> storage;
    server::AccountId account = 0;
};

// Fills one account per task count and keeps it in a function-local map, so both benchmarks at the
// same size read the same database and the fill is not timed.
Filled& Account(int tasks) {
    static std::map<int, std::unique_ptr<Filled>> filled;
    auto& slot = filled[tasks];
    if (!slot) {
        slot = std::make_unique<Filled>();
        auto storage = server::OpenSqliteStorage(slot->dir.File("bench.db"), 2);
        slot->storage = std::move(storage.value());
        (void)slot->storage->CreateSchema();
        std::string why;
        bench::Fill(*slot->storage, "user", tasks, &why);
        slot->account = slot->storage->FindAccount("user")->nId;
    }
    return *slot;
}

void ReadChanges(benchmark::State& state) {
    Filled& f = Account(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The bounds 0 and 1800000000 enclose 1700000000, the time every write of Fill is begun
        // with.
        auto changes = f.storage->ReadChanges(f.account, 0, 1800000000);
        benchmark::DoNotOptimize(changes);
    }
    // Items are tasks, iterations times range(0), so the report gives tasks read per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void WriteSyncAnswer(benchmark::State& state) {
    Filled& f = Account(static_cast<int>(state.range(0)));
    // Read once before the loop, so only the JSON writing is timed.
    auto changes = f.storage->ReadChanges(f.account, 0, 1800000000);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string body = server::WriteSyncAnswer(changes.value());
        bytes = body.size();
        benchmark::DoNotOptimize(body);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // Every iteration writes the same changes, so the last body's size times the iteration count
    // gives the bytes written.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

BENCHMARK(ReadChanges)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteSyncAnswer)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
