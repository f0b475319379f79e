// What a person waits for in the task view at 10,000 and 100,000 tasks:
// a box shown (grouped afresh, its model rebuilt, the first screenful
// painted) and one page scrolled and painted. The view is painted into an
// image, as the window system would ask for it, on the offscreen platform.
//
//   QT_QPA_PLATFORM=offscreen view_bench
//   QT_QPA_PLATFORM=offscreen view_bench --benchmark_filter=Scroll
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include "planning_fixture.h"
#include "uimodel/box_board.h"
#include "view/multi_list_view.h"
#include "view/task_commands.h"

using namespace wexo;
using namespace wexo::bench;

namespace {

constexpr QSize kViewSize(760, 640);

// The view of one board at the main window's usual size.
struct Screen {
    explicit Screen(TaskStore& store)
        : board(store), commands(store, board), view(board.Tasks(), commands) {
        view.resize(kViewSize);
        view.show();
    }
    // Paints what the window system would be shown.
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

// A box shown and its first screenful painted. The box alternates with
// Completed so that every round groups and builds afresh.
void BM_ShowBoxFirstScreenful(benchmark::State& state) {
    TaskStore& store = FixtureOf(static_cast<int>(state.range(0))).Store();
    Screen screen(store);
    const auto box = static_cast<Box>(state.range(1));
    const auto mode = static_cast<GroupBy>(state.range(2));
    for (auto _ : state) {
        state.PauseTiming();
        screen.board.Show(Box::Completed, GroupBy::Default);
        state.ResumeTiming();
        if (screen.board.Show(box, mode) != WX_OK) return state.SkipWithError("show failed");
        screen.Paint();
    }
    state.counters["rows"] = screen.board.Tasks().TaskCount();
}

// One page down and painted, back to the top after the last page.
void BM_ScrollOnePage(benchmark::State& state) {
    TaskStore& store = FixtureOf(static_cast<int>(state.range(0))).Store();
    Screen screen(store);
    screen.board.Show(static_cast<Box>(state.range(1)), static_cast<GroupBy>(state.range(2)));
    QScrollBar* bar = screen.view.verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        screen.Paint();
    }
    state.counters["rows"] = screen.board.Tasks().TaskCount();
}

void Cases(benchmark::internal::Benchmark* b) {
    b->ArgNames({"tasks", "box", "group"});
    for (int tasks : {10000, 100000}) {
        b->Args({tasks, static_cast<int>(Box::Next), static_cast<int>(GroupBy::Project)});
        b->Args({tasks, static_cast<int>(Box::Today), static_cast<int>(GroupBy::StartTime)});
        b->Args({tasks, static_cast<int>(Box::Completed), static_cast<int>(GroupBy::Default)});
    }
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ShowBoxFirstScreenful)->Apply(Cases);
BENCHMARK(BM_ScrollOnePage)->Apply(Cases);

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
