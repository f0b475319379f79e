#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "repeat/reminder_set_dlg.h"
#include "repeat/repeat_set_dlg.h"
#include "store/records.h"

namespace wexo {

// What a dialog run on a task gave: its result (QDialog::Accepted for OK,
// kDialogUnset, QDialog::Rejected for Cancel) and whether the task was
// changed, in which case the caller stores it (an occurrence built for
// display is added, any other task updated).
struct DialogOutcome {
    int nResult = QDialog::Rejected;
    bool bChanged = false;
};

// The repeat dialog bound to a task: loads it from the task's rule and start
// and writes a result back into the rule.
class CTaskRepeatLoadSave : public CRepeatSetDlg {
    Q_OBJECT
public:
    CTaskRepeatLoadSave(QWidget* parent, const std::string& weekStart);

    void Load(const TaskRecord& task);
    // OK sets the rule and takes the task's absolute reminders off it;
    // Unset clears a rule the task had. True when the task changed.
    bool Save(int result, TaskRecord& task) const;
};

// The reminder dialog bound to a task: one row per popup reminder, in time
// order; its e-mail reminders count against the five.
class CTaskReminderLoadSave : public CReminderSetDlg {
    Q_OBJECT
public:
    explicit CTaskReminderLoadSave(QWidget* parent);

    void Load(const TaskRecord& task);
    // OK replaces the task's popup reminders with the rows (e-mail ones
    // stay); Unset removes every reminder. The new reminders are owned by
    // `owned` and the task points at them. True when the task changed.
    bool Save(int result, TaskRecord& task,
              std::vector<std::unique_ptr<ReminderRecord>>& owned) const;
};

// The editor's repeat entry. `task` is the editor's copy of the task, never
// a record of the store. The dialog runs modally over `parent`'s window,
// which is dimmed while it runs. weekStart is the user's ("Monday" lists
// the weekdays from Monday). A task whose repeat cannot be set here (no
// start, or an occurrence) gets no dialog and is left as it is.
DialogOutcome EditRepeat(QWidget* parent, TaskRecord& task, const std::string& weekStart = {});

// The editor's reminder entries: index is the reminder line the user chose
// (0 for "Reminders"); that row gets the focus. The new reminders are owned
// by `owned` for as long as the copy needs them; storing the task makes the
// store's own copies.
DialogOutcome EditReminders(QWidget* parent, TaskRecord& task,
                            std::vector<std::unique_ptr<ReminderRecord>>& owned, int index);

}  // namespace wexo
