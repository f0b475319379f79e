#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPersistentModelIndex>
#include <QPointer>
#include <optional>
#include <vector>

#include "planning/boxes.h"
#include "store/task_store.h"
#include "view/row_editor.h"
#include "view/row_layout.h"

class CWxTip;

namespace wexo {

class TaskCommands;
class TaskListModel;
struct RowContent;

// The grouped task list of the shown box: the groups stacked from the top,
// each a header (unless hidden) and its rows, collapsed groups showing only
// their header. Every row is painted from the model's roles; no widget per
// row, only the open row's editor. The view keeps the current row by task
// key, so it survives refreshes that move rows.
class CMultiListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    CMultiListView(TaskListModel& model, TaskCommands& commands, QWidget* parent = nullptr);
    ~CMultiListView() override;

    void SetEditorFactory(RowEditorFactory factory) { m_editorFactory = std::move(factory); }

    // The current row (selected, the one Edit, Delete and Enter act on).
    QModelIndex CurrentIndex() const;
    std::optional<TaskKey> CurrentKey() const;
    bool SetCurrentKey(const TaskKey& key);
    void ClearCurrent();

    // Opens the editor in the current row, or in a new row for a new task.
    bool OpenCurrent();
    void OpenNewTask();
    // Closes the open editor, saving it; false when the save failed and
    // the editor stayed open.
    bool CloseEditor();
    bool HasOpenEditor() const { return m_pEditor != nullptr; }
    RowEditor* OpenEditor() const { return m_pEditor; }

    // The list page's Delete (and the Delete key): the current task to the
    // Trash, or for good in the Trash.
    void RemoveCurrent();
    // The check box of the current row.
    void ToggleCurrent();
    // Collapses or expands a group.
    void ToggleGroup(int group);

    // Geometry, in viewport coordinates.
    QRect RowRect(const QModelIndex& index) const;
    QRect HeaderRect(int group) const;
    QRect CellRect(const QModelIndex& index, RowCell cell) const;
    QModelIndex IndexAt(const QPoint& point) const;
    int GroupHeaderAt(const QPoint& point) const;
    void ScrollTo(const QModelIndex& index);
    // The content of a row as painted (for tests and accessibility).
    RowContent ContentOf(const QModelIndex& index) const;
    QString CellToolTip(const QModelIndex& index, RowCell cell) const;

    TaskListModel& Model() const { return m_model; }
    bool IsEmpty() const;

signals:
    // The current row changed; `valid` tells whether there is one (the
    // toolbar's Edit and Delete follow it).
    void currentChanged(bool valid);
    // The box shows no task (the list page shows its empty panel).
    void emptyChanged(bool empty);
    // A single click confirmed after the double-click time.
    void rowClicked(const QModelIndex& index);
    // A message for the status line (a save that could not be made).
    void statusMessage(const QString& text);
    // The user asked for the shown box to change (keyboard).
    void boxStepRequested(int step);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct Block {
        int nGroup = 0;
        int nTop = 0;     // of the header, in content coordinates
        int nHeader = 0;  // header height (0 when hidden)
        int nRows = 0;
        bool bCollapsed = false;
        int nOpenRow = -1;  // the row holding the editor
        int nHeight = 0;    // header and rows
    };

    void Relayout();
    void UpdateScrollBar();
    void PlaceEditor();
    int RowTop(const Block& block, int row) const;
    int RowHeight(const Block& block, int row) const;
    const Block* BlockOf(const QModelIndex& index) const;
    int ScrollY() const;

    void PaintHeader(QPainter& painter, const Block& block, const QRect& rect) const;
    void PaintRow(QPainter& painter, const QModelIndex& index, const QRect& rect, bool last) const;

    void SetCurrent(const QModelIndex& index, bool notify = true);
    void MoveCurrent(int step);
    void NotifyAccessibility();
    void OpenRow(const QModelIndex& index);
    void ConnectEditor(RowEditor* editor);
    void RowAction(const QModelIndex& index, int action);
    void ShowContextMenu(const QModelIndex& index, const QPoint& global);
    void StartDrag(const QModelIndex& index);
    void UpdateHover(const QPoint& point);
    void RestoreCurrent();
    void CheckEmpty();

    TaskListModel& m_model;
    TaskCommands& m_commands;
    RowEditorFactory m_editorFactory;
    RowFonts m_fonts;
    std::vector<Block> m_blocks;
    int m_nContentHeight = 0;

    QPersistentModelIndex m_current;
    std::optional<TaskKey> m_currentKey;
    QPersistentModelIndex m_hover;
    RowCell m_hoverCell = RowCell::None;
    QPersistentModelIndex m_pressed;
    RowCell m_pressedCell = RowCell::None;
    QPersistentModelIndex m_clicked;
    QBasicTimer m_clickTimer;

    QPointer<RowEditor> m_pEditor;
    QPersistentModelIndex m_editing;
    bool m_bEditingNew = false;
    int m_nEditorHeight = kRowHeight;
    bool m_bClosing = false;

    CWxTip* m_pTip = nullptr;
    std::optional<bool> m_bEmpty;
};

}  // namespace wexo
