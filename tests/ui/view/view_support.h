#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QWidget>
#include <memory>

#include "planning_support.h"
#include "uimodel/box_board.h"
#include "view/left_panel.h"
#include "view/multi_list_view.h"
#include "view/schedule_list.h"
#include "view/task_commands.h"

namespace wexo::test {

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "view_test";
    static char* argv[] = {name, nullptr};
    // Left for the process to end: destroyed at exit, after Qt's own list
    // of input devices, it crashes deleting the mouse a test clicked with.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// An editor standing in for the real one: it saves nothing unless told to
// fail, and records what the view asked of it.
class FakeEditor : public RowEditor {
public:
    FakeEditor(QWidget* parent, TaskKey key) : RowEditor(parent), m_key(std::move(key)) {
        resize(400, 120);
    }
    QSize sizeHint() const override { return QSize(400, 120); }
    bool SaveEditor(bool& saved) override {
        ++nSaves;
        saved = !bFailSave;
        return false;
    }
    TaskKey Key() const override { return m_key; }

    static inline int nSaves = 0;
    static inline bool bFailSave = false;

private:
    TaskKey m_key;
};

// The two panels of the main window over a store, as the main window puts
// them together.
class PanelsFixture : public testing::Test {
protected:
    PanelsFixture() : env("Asia/Shanghai") {
        App();
        UseEnglishTexts();
        env.clock.Set(Local(2024, 5, 15, 14, 0));  // a Wednesday
        FakeEditor::nSaves = 0;
        FakeEditor::bFailSave = false;
    }

    void Build() {
        board = std::make_unique<BoxBoard>(*env.store);
        commands = std::make_unique<TaskCommands>(*env.store, *board);
        host = std::make_unique<QWidget>();
        host->resize(960, 600);
        left = new CLeftPanelDlg(board->Boxes(), *commands, host.get());
        list = new CScheduleListDlg(*commands, host.get());
        auto* layout = new QHBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(1);
        left->setFixedWidth(178);
        layout->addWidget(left);
        layout->addWidget(list);
        list->View().SetEditorFactory([this](QWidget* parent, const TaskKey& key, Box) {
            opened.push_back(key);
            return new FakeEditor(parent, key);
        });
        QObject::connect(left, &CLeftPanelDlg::boxChosen, [this](Box box) { Show(box); });
        QObject::connect(list, &CScheduleListDlg::groupByChanged,
                         [this](Box box, GroupBy mode) { board->Show(box, mode); });
        list->confirm = [this](const QString& text) {
            questions.push_back(text.toStdString());
            return answer;
        };
        Show(Box::Today);
        host->show();
    }

    void Show(Box box) {
        list->SetBox(box);
        left->MarkBox(box);
        ASSERT_EQ(board->Show(box, list->CurrentGroupBy(box)), WX_OK);
    }

    TaskRecord* Add(const std::string& id, const char* attribute, UnixTime start = 0) {
        TaskRecord t = Task(id, attribute);
        t.tStartAt = start;
        t.tCreated = 100;
        return env.Add(t);
    }

    CMultiListView& View() { return list->View(); }
    QModelIndex Row(const std::string& id, const std::string& repeatNo = "") {
        return board->Tasks().IndexOf(id, repeatNo);
    }

    PlanningStore env;
    std::unique_ptr<BoxBoard> board;
    std::unique_ptr<TaskCommands> commands;
    std::unique_ptr<QWidget> host;
    CLeftPanelDlg* left = nullptr;
    CScheduleListDlg* list = nullptr;
    std::vector<TaskKey> opened;
    std::vector<std::string> questions;
    bool answer = true;
};

// Saves a picture of a widget when WEXO_SCREENSHOT_DIR names a folder.
inline void Screenshot(QWidget& widget, const QString& name) {
    const QByteArray dir = qgetenv("WEXO_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    widget.grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name +
                       QStringLiteral(".png"));
}

}  // namespace wexo::test
