// The search field as a person uses it, at 10,000 and 100,000 tasks: a query
// typed over a shown box, the results found, grouped by box into the list
// model, and the first screenful painted; and a word typed letter by letter,
// each letter searched and painted. The store is the one of the other view
// benchmarks (tasks spread over every box, contexts and projects from twelve
// names, half of them Chinese).
//
//   QT_QPA_PLATFORM=offscreen search_view_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <string>
#include <vector>

#include "planning_fixture.h"
#include "uimodel/box_board.h"
#include "view/multi_list_view.h"
#include "view/task_commands.h"

using namespace wexo;
using namespace wexo::bench;

namespace {

constexpr QSize kViewSize(760, 640);

struct Screen {
    explicit Screen(TaskStore& store)
        : board(store), commands(store, board), view(board.Tasks(), commands) {
        view.resize(kViewSize);
        view.show();
        board.Show(Box::Next, GroupBy::Default);
    }
    void Paint() {
        image.fill(Qt::white);
        QPainter painter(&image);
        view.viewport()->render(&painter);
    }

    BoxBoard board;
    TaskCommands commands;
    CMultiListView view;
    QImage image{kViewSize, QImage::Format_ARGB32_Premultiplied};
};

const char* const kQueries[] = {
    "number 12345",              // one task
    "garden",                    // a context and project name: about a seventh of the tasks
    "\xE8\xB6\x85\xE5\xB8\x82",  // 超市, the same in Chinese
    "task",                      // every task
};

// The search started over a box: every row of the results built afresh.
void BM_SearchFirstScreenful(benchmark::State& state) {
    TaskStore& store = FixtureOf(static_cast<int>(state.range(0))).Store();
    Screen screen(store);
    const std::string query = kQueries[state.range(1)];
    screen.board.ShowFound(query);  // the index, built once per session
    for (auto _ : state) {
        state.PauseTiming();
        screen.board.Show(Box::Next, GroupBy::Default);
        state.ResumeTiming();
        if (screen.board.ShowFound(query) != WX_OK) return state.SkipWithError("search failed");
        screen.Paint();
    }
    state.SetLabel(query);
    state.counters["found"] = screen.board.Tasks().TaskCount();
}

// One more letter of "garden" typed: the first letter starts the search
// over the box, each next one narrows the results in place.
void BM_TypeLetter(benchmark::State& state) {
    TaskStore& store = FixtureOf(static_cast<int>(state.range(0))).Store();
    Screen screen(store);
    const std::string word = "garden";
    const auto letters = static_cast<std::size_t>(state.range(1));
    screen.board.ShowFound(word);
    for (auto _ : state) {
        state.PauseTiming();
        screen.board.Show(Box::Next, GroupBy::Default);
        if (letters > 1) screen.board.ShowFound(word.substr(0, letters - 1));
        screen.Paint();
        state.ResumeTiming();
        screen.board.ShowFound(word.substr(0, letters));
        screen.Paint();
    }
    state.SetLabel(word.substr(0, letters));
    state.counters["found"] = screen.board.Tasks().TaskCount();
}

// Building the index from the store: the first search of a session, paid
// when the field opens.
void BM_PrepareIndex(benchmark::State& state) {
    TaskStore& store = FixtureOf(static_cast<int>(state.range(0))).Store();
    for (auto _ : state) {
        BoxBoard board(store);
        board.PrepareSearch();
    }
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"tasks"});
    for (int tasks : {10000, 100000}) b->Args({tasks});
    b->Unit(benchmark::kMillisecond);
}

void QueryCases(benchmark::internal::Benchmark* b) {
    b->ArgNames({"tasks", "query"});
    for (int tasks : {10000, 100000})
        for (int q = 0; q < static_cast<int>(std::size(kQueries)); ++q) b->Args({tasks, q});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_SearchFirstScreenful)->Apply(QueryCases);
BENCHMARK(BM_TypeLetter)->Apply([](benchmark::internal::Benchmark* b) {
    b->ArgNames({"tasks", "letters"});
    for (int tasks : {10000, 100000})
        for (int letters = 1; letters <= 6; ++letters) b->Args({tasks, letters});
    b->Unit(benchmark::kMillisecond);
});
BENCHMARK(BM_PrepareIndex)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
