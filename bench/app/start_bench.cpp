// What a start of wexo costs once the process runs, at 10,000 and 100,000
// tasks: the data layer opened (the store loaded from its file), the main
// window built with its panels and models, shown and painted for the first
// time. The process and Qt's own start come on top (a shown window and
// quit: about 56 ms offscreen, 150 ms on Xvfb, measured apart).
//
//   QT_QPA_PLATFORM=offscreen start_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>

#include "hotkeys.h"
#include "main_window.h"
#include "notifications.h"
#include "planning_fixture.h"
#include "session/session.h"
#include "settings/session_account.h"
#include "sync_bridge.h"
#include "view/multi_list_view.h"
#include "view/schedule_list.h"

using namespace wexo;
using namespace wexo::bench;

namespace {

// Counts the paints of the task list.
class PaintWatch : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++nPaints;
        return false;
    }
    int nPaints = 0;
};

void BM_StartToFirstPaint(benchmark::State& state) {
    Fixture& fixture = FixtureOf(static_cast<int>(state.range(0)));
    SetSessionAccount("bench");
    SyncBridge bridge;
    GlobalHotkeys hotkeys;
    ReminderNotifications notifications;
    for (auto _ : state) {
        SessionOptions options;
        options.sDataDir = fixture.Dir();
        options.commandLine.sApiBase = "https://127.0.0.1:9";
        options.report = &bridge;
        Session session(options);
        if (session.StartDataLayer() != WX_OK) return state.SkipWithError("data layer");
        {
            CWexoDlg window(session, bridge, hotkeys, notifications, MainWindowDialogs{});
            PaintWatch watch;
            window.ListPage().View().viewport()->installEventFilter(&watch);
            window.show();
            while (watch.nPaints == 0) QApplication::processEvents(QEventLoop::AllEvents, 5);
            state.counters["rows"] = window.Board().Tasks().TaskCount();
            state.PauseTiming();
        }
        session.StopDataLayer();
        state.ResumeTiming();
    }
    SetSessionAccount("");
}
BENCHMARK(BM_StartToFirstPaint)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
