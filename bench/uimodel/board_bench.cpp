// What the main window pays after one change at 10,000 and 100,000 tasks:
// the eight box lists brought up to date, the shown box grouped again and
// its model updated in place (rows moved, counts and names refreshed).
//
//   board_bench
//   board_bench --benchmark_filter=Edit/tasks:100000
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "planning_fixture.h"
#include "uimodel/box_board.h"

using namespace wexo;
using namespace wexo::bench;

namespace {

// A task from the middle of the shown box.
TaskRecord* ShownTask(BoxBoard& board) {
    const auto& list = board.Lists().List(board.ShownBox());
    return list.empty() ? nullptr : list[list.size() / 2];
}

// One edit of a task of the shown box: its priority, which moves its row.
void BM_BoardAfterAnEdit(benchmark::State& state) {
    TaskStore& store = FixtureOf(static_cast<int>(state.range(0))).Store();
    BoxBoard board(store);
    board.Show(static_cast<Box>(state.range(1)), static_cast<GroupBy>(state.range(2)));
    TaskRecord* task = ShownTask(board);
    if (!task) return state.SkipWithError("empty box");
    const TaskKey key = KeyOf(*task);
    for (auto _ : state) {
        state.PauseTiming();
        TaskRecord* stored = nullptr;
        store.FindTask(key.first, key.second, stored);
        TaskRecord edit = *stored;
        edit.nPriority = (edit.nPriority + 1) % 4;
        store.ModifyTask(edit, true);
        state.ResumeTiming();
        if (board.Refresh() != WX_OK) state.SkipWithError("refresh failed");
    }
    state.counters["rows"] = board.Tasks().TaskCount();
}

// One task of the shown box completed: its row leaves, Completed grows.
void BM_BoardAfterACompletion(benchmark::State& state) {
    TaskStore& store = FixtureOf(static_cast<int>(state.range(0))).Store();
    BoxBoard board(store);
    board.Show(static_cast<Box>(state.range(1)), static_cast<GroupBy>(state.range(2)));
    TaskRecord* task = ShownTask(board);
    if (!task) return state.SkipWithError("empty box");
    const TaskKey key = KeyOf(*task);
    bool done = false;
    for (auto _ : state) {
        state.PauseTiming();
        done = !done;
        store.CompleteTask(key.first, key.second, true, done);
        state.ResumeTiming();
        if (board.Refresh() != WX_OK) state.SkipWithError("refresh failed");
    }
    state.counters["rows"] = board.Tasks().TaskCount();
}

// A box shown from scratch: lists, grouping and every row copied.
void BM_BoardShowBox(benchmark::State& state) {
    TaskStore& store = FixtureOf(static_cast<int>(state.range(0))).Store();
    BoxBoard board(store);
    const auto box = static_cast<Box>(state.range(1));
    const auto mode = static_cast<GroupBy>(state.range(2));
    for (auto _ : state) {
        state.PauseTiming();
        board.Show(box == Box::Inbox ? Box::Trash : Box::Inbox, GroupBy::Default);
        state.ResumeTiming();
        if (board.Show(box, mode) != WX_OK) state.SkipWithError("show failed");
    }
    state.counters["rows"] = board.Tasks().TaskCount();
}

void BoardArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"tasks", "box", "mode"});
    for (int tasks : {10000, 100000}) {
        b->Args({tasks, static_cast<int>(Box::Today), static_cast<int>(GroupBy::Default)});
        b->Args({tasks, static_cast<int>(Box::Today), static_cast<int>(GroupBy::StartTime)});
        b->Args({tasks, static_cast<int>(Box::Next), static_cast<int>(GroupBy::Default)});
        b->Args({tasks, static_cast<int>(Box::Scheduled), static_cast<int>(GroupBy::Default)});
    }
}
BENCHMARK(BM_BoardAfterAnEdit)->Apply(BoardArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoardAfterACompletion)->Apply(BoardArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoardShowBox)->Apply(BoardArgs)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
