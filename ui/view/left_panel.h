#pragma once

#include <QWidget>
#include <array>

#include "planning/boxes.h"
#include "uikit/wx_drop.h"

class CWxBitmapButton;
class CWxListBox;
class CWxStatic;

namespace wexo {

class BoxListModel;
class TaskCommands;

// The box chooser on the left of the main window: Inbox under "COLLECT",
// Today under "ORGANIZE", a list of Next, Scheduled, Someday and Waiting
// for, and Completed and Trash at the bottom. Inbox and Today show their
// counts. Every box is a drop target: a task dragged from the list onto a
// box moves there.
class CLeftPanelDlg : public QWidget, public CWxDropHandler {
    Q_OBJECT
public:
    // Control ids of the four buttons (the box list forwards item indexes).
    static constexpr int kInboxButton = 1000;
    static constexpr int kTodayButton = 1001;
    static constexpr int kCompletedButton = 1005;
    static constexpr int kTrashButton = 1006;

    CLeftPanelDlg(BoxListModel& boxes, TaskCommands& commands, QWidget* parent = nullptr);

    // Marks a box as the shown one (its button, or its list item).
    void MarkBox(Box box);
    Box MarkedBox() const { return m_box; }
    // The box a drop target stands for; -1 for none.
    static int BoxOfTarget(int target);

    // Re-reads names and counts (after the language table was loaded).
    void Retranslate();

    bool OnWxDropForwarded(const CWxDropInfo& info, int target) override;

    CWxBitmapButton* Button(Box box) const;
    CWxListBox* BoxList() const { return m_pList; }

signals:
    void boxChosen(Box box);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateCounts();
    CWxBitmapButton* MakeButton(const char* picture, Box box, int id, int width);
    CWxStatic* MakeHeading();

    BoxListModel& m_boxes;
    TaskCommands& m_commands;
    Box m_box = Box::Today;
    CWxStatic* m_pCollect = nullptr;
    CWxStatic* m_pOrganize = nullptr;
    std::array<CWxBitmapButton*, kBoxCount> m_buttons{};
    CWxListBox* m_pList = nullptr;
};

}  // namespace wexo
