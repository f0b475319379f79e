// Box lists and grouping at 10,000 and 100,000 tasks, and the name order.
//
//   planning_bench                          all benchmarks
//   planning_bench --benchmark_filter=Group only the grouping
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/name_order.h"
#include "lang/language_table.h"
#include "planning/boxes.h"
#include "planning/grouping.h"
#include "planning_fixture.h"
#include "store/task_store.h"

using namespace wexo;
using namespace wexo::bench;

namespace {

// The eight lists built from scratch (at start, after a sync or a new day).
void BM_RebuildBoxes(benchmark::State& state) {
    TaskStore& store = FixtureOf(static_cast<int>(state.range(0))).Store();
    BoxLists lists(store);
    for (auto _ : state) {
        if (lists.Rebuild() != WX_OK) state.SkipWithError("rebuild failed");
        // DoNotOptimize on the Today count keeps the compiler from dropping the rebuild as work
        // whose result is never used.
        benchmark::DoNotOptimize(lists.TodayCount());
    }
    // Set after the loop, the counter shows how many entries the last rebuild put into the Today
    // list.
    state.counters["today"] = static_cast<double>(lists.List(Box::Today).size());
}
BENCHMARK(BM_RebuildBoxes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The eight lists brought up to date after one task changed (its priority,
// which moves it within its box).
void BM_RefreshBoxesAfterOneChange(benchmark::State& state) {
    TaskStore& store = FixtureOf(static_cast<int>(state.range(0))).Store();
    BoxLists lists(store);
    // Rebuilt once outside the loop, so that each timed Refresh starts from up-to-date lists and
    // has only the one changed task to take in.
    lists.Rebuild();
    TaskRecord* task = nullptr;
    // The loop dereferences this pointer, so the fixture must hold a task with id task3.
    store.FindTask("task3", "", task);
    for (auto _ : state) {
        // The edit is made with timing paused, so only the Refresh is measured.
        state.PauseTiming();
        TaskRecord edit = *task;
        // Priority steps 0, 1, 2, 3 and wraps, since (3 + 1) % 4 = 0, so every iteration stores a
        // different value than the one before.
        edit.nPriority = (edit.nPriority + 1) % 4;
        store.ModifyTask(edit, true);
        state.ResumeTiming();
        if (lists.Refresh() != WX_OK) state.SkipWithError("refresh failed");
        benchmark::DoNotOptimize(lists.TodayCount());
    }
}
BENCHMARK(BM_RefreshBoxesAfterOneChange)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The shown box's display list (Today expanded with its occurrences), grouped.
void BM_GroupShownBox(benchmark::State& state) {
    TaskStore& store = FixtureOf(static_cast<int>(state.range(0))).Store();
    // Both arguments are raw enum values written by GroupArgs, so they hold only as long as those
    // numbers match Box and GroupBy.
    const auto box = static_cast<Box>(state.range(1));
    const auto mode = static_cast<GroupBy>(state.range(2));
    BoxLists lists(store);
    lists.Refresh();
    std::vector<TaskEntry> display;
    // The display list is built once before the loop, so only GroupTasks is timed.
    if (box == Box::Today)
        ExpandToday(store, lists.List(box), display);
    else
        display = EntriesOf(lists.List(box));
    // Declared outside the loop, so the counters after it report the groups of the last call.
    std::vector<TaskGroup> groups;
    for (auto _ : state) {
        if (GroupTasks(store, box, mode, display, "Monday", groups) != WX_OK)
            state.SkipWithError("grouping failed");
        benchmark::DoNotOptimize(groups.data());
    }
    state.counters["tasks"] = static_cast<double>(display.size());
    state.counters["groups"] = static_cast<double>(groups.size());
}

// Each size gets every grouping mode for Today but only mode 0 for the five other boxes, which is
// kGroupByCount + 5 runs per size.
void GroupArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"tasks", "box", "mode"});
    for (int tasks : {10000, 100000}) {
        for (int mode = 0; mode < kGroupByCount; ++mode)
            b->Args({tasks, static_cast<int>(Box::Today), mode});
        for (Box box : {Box::Inbox, Box::Next, Box::Scheduled, Box::WaitingFor, Box::Completed})
            b->Args({tasks, static_cast<int>(box), 0});
    }
}
BENCHMARK(BM_GroupShownBox)->Apply(GroupArgs)->Unit(benchmark::kMillisecond);

std::vector<std::string> Names(int count) {
    // Fixed seed 3 gives the same names on every run and to both sort benchmarks, so their times
    // compare; the index suffix keeps every name distinct.
    std::mt19937 random(3);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(std::string(kNames[random() % kNameCount]) + " " +
                        kNames[random() % kNameCount] + " " + std::to_string(i));
    return names;
}

void BM_SortNamesWithKeys(benchmark::State& state) {
    const std::vector<std::string> names = Names(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Each iteration copies the input first, so every sort starts from the same unsorted list.
        std::vector<std::string> sorted = names;
        // The key function returns the string itself, so SortByName works out the key from the
        // name.
        SortByName(sorted, [](const std::string& s) -> const std::string& { return s; });
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_SortNamesWithKeys)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// For comparison: converting both names at every comparison.
void BM_SortNamesWithNameLess(benchmark::State& state) {
    const std::vector<std::string> names = Names(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<std::string> sorted = names;
        // Same input and copy as above; only the comparator differs, calling NameLess on each
        // pair.
        std::sort(sorted.begin(), sorted.end(),
                  [](const std::string& a, const std::string& b) { return NameLess(a, b); });
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_SortNamesWithNameLess)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
