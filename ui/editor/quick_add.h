#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "store/records.h"
#include "uikit/wx_dialog.h"

class CWxEdit;

namespace wexo {

class TaskCommands;

// The quick-add window: one line of text becomes a new task on Enter (an
// Inbox task, or where the words of the line put it when the text is read
// for dates, priority, project, context and tags). Escape and the close
// button hide it; it keeps its text until then.
class CQuickAddDlg : public CWxDialog {
    Q_OBJECT
public:
    explicit CQuickAddDlg(TaskCommands& commands, QWidget* parent = nullptr);

    CWxEdit* Edit() const { return m_pEdit; }
    void SetText(const QString& text);
    // Shows the window in front with the focus in its edit.
    void ShowInFront();

    // Reads the text into a new task's fields; without it the text is the
    // title of an Inbox task. False leaves the plain title.
    std::function<bool(const std::string& text, TaskRecord& task)> readText;
    // The pieces of the text that readText would take (dates, names and
    // the like), as UTF-16 ranges [begin, end): shown highlighted while the
    // user types.
    std::function<std::vector<std::pair<int, int>>(const QString& text)> recognised;
    // Told after a task was added (the main window shows its box again).
    std::function<void()> added;

    // Enter: adds the task. False when there was nothing to add or the
    // store refused it.
    bool AddTask();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void Highlight();

    TaskCommands& m_commands;
    CWxEdit* m_pEdit = nullptr;
    bool m_bHighlighted = false;
};

}  // namespace wexo
