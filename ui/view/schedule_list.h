#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <vector>

#include "planning/boxes.h"
#include "planning/grouping.h"

class CWxBitmapButton;
class CWxListBox;
class CWxStatic;

namespace wexo {

class CMultiListView;
class TaskCommands;

// The list page: the box title and the "Group by:" chooser at the top, the
// grouped task view in the middle (or the empty-box picture and text when
// the box is empty), and the toolbar at the bottom: New, Edit, Delete in
// the open boxes, Archive in Completed, Empty in the Trash.
class CScheduleListDlg : public QWidget {
    Q_OBJECT
public:
    enum Tool { New = 0, Edit, Delete, Archive, Empty, ToolCount };

    CScheduleListDlg(TaskCommands& commands, QWidget* parent = nullptr);

    CMultiListView& View() const { return *m_pView; }

    // Shows a box: its title, its group-by choice, its toolbar. The caller
    // shows the box's tasks on the board with CurrentGroupBy.
    void SetBox(Box box);
    Box CurrentBox() const { return m_box; }
    // The grouping chosen for a box (remembered per box while the page
    // lives).
    GroupBy CurrentGroupBy(Box box) const;
    void SetGroupBy(Box box, GroupBy mode);

    // Asks the user to confirm Archive or Empty; the main window puts its
    // message dialog here. Without one, the answer is no.
    std::function<bool(const QString& text)> confirm;

    CWxBitmapButton* ToolButton(Tool tool) const { return m_tools[tool]; }
    CWxStatic* EmptyPanel() const { return m_pEmpty; }
    CWxStatic* GroupByStatic() const { return m_pGroupBy; }
    bool ToolActive(Tool tool) const;

    void Retranslate();

    // The toolbar's commands (also reached from the keyboard).
    void OnNew();
    void OnEdit();
    void OnDelete();
    void OnArchive();
    void OnEmpty();

signals:
    // The user chose another grouping for the shown box.
    void groupByChanged(Box box, GroupBy mode);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void RefreshToolbar();
    void FillGroupByList();
    void SetEditDeleteActive(bool active);
    void ShowEmptyBox(bool empty);

    TaskCommands& m_commands;
    Box m_box = Box::Today;
    CMultiListView* m_pView = nullptr;
    CWxStatic* m_pGroupBy = nullptr;
    CWxListBox* m_pGroupByList = nullptr;
    CWxStatic* m_pEmpty = nullptr;
    std::array<CWxBitmapButton*, ToolCount> m_tools{};
    bool m_bEditDeleteActive = false;
    // The index chosen last in each box's group-by list.
    std::array<int, kBoxCount> m_groupByChoice{};
};

}  // namespace wexo
