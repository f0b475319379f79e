#pragma once

#include <QWidget>
#include <functional>

#include "planning/boxes.h"
#include "store/task_store.h"

namespace wexo {

// The in-place editor a task row opens: a child of the task view placed over
// the row, as high as it wants to be.
class RowEditor : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Writes the fields back and stores the task; true when the stored task
    // no longer belongs to the box being shown (the view drops its row).
    // False also when nothing could be saved; the editor then stays open
    // and says why.
    virtual bool SaveEditor(bool& saved) = 0;
    // The task the editor shows (an empty id for a new task until it is
    // stored).
    virtual TaskKey Key() const = 0;

signals:
    // The editor's wanted height changed (its texts grew or shrank).
    void heightWanted(int height);
    // The editor's completion button: the view completes (or re-opens) the
    // row.
    void completeRequested();
    // The user is done (Ctrl+Enter, Escape): the view closes the editor,
    // which saves it.
    void closeRequested();
    // Something for the status line (a save that could not be made).
    void statusMessage(const QString& text);
};

// Makes the editor of a row: the stored task's key (an empty id for a new
// task), the box shown.
using RowEditorFactory = std::function<RowEditor*(QWidget* parent, const TaskKey& key, Box box)>;

}  // namespace wexo
