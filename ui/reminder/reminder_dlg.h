#pragma once

#include <QPointer>

#include "base/clock.h"
#include "reminder/prompt_dlg.h"
#include "store/task_store.h"

class CWxStatic;
struct TaskRecord;

// What the main window learns from a reminder popup, by task key (the popup
// keeps no record pointer). Called on the user interface thread.
class ReminderPopupHost {
public:
    virtual ~ReminderPopupHost() = default;
    // The popup of this task was closed: OK, Enter, Escape or the close
    // button. The window deletes itself afterwards.
    virtual void ReminderDismissed(const TaskKey& key) = 0;
};

// The popup of one due reminder: the task's title and, when it has one, its
// start. Modeless; it shows copies of what it was given and changes
// nothing. Closing it destroys it.
class CReminderDlg : public CPromptDlg {
    Q_OBJECT
public:
    static constexpr int kWidth = 360;
    static constexpr int kDateHeight = 50;

    CReminderDlg(const TaskRecord& task, ReminderPopupHost* host, QWidget* parent = nullptr);
    ~CReminderDlg() override;

    const TaskKey& Key() const { return m_key; }
    const QString& TaskTitle() const { return m_sTitle; }
    // "YYYY-MM-DD hh:mm" in local time, or empty for a task without a start.
    const QString& StartText() const { return m_sStart; }

protected:
    void PlaceExtra(const QRect& room) override;

private:
    TaskKey m_key;
    QString m_sTitle;
    QString m_sStart;
    CWxStatic* m_pStart = nullptr;
    ReminderPopupHost* m_pHost;
    bool m_bReported = false;
};

// The date line of a reminder popup.
QString ReminderStartText(wexo::UnixTime start);

// Opens the popup of a due task in front of the other windows: the
// reminder check hands it a copy of the task (an occurrence of a repeating
// task may not be stored at all).
CReminderDlg* ShowReminderPopup(const TaskRecord& task, ReminderPopupHost* host,
                                QWidget* parent = nullptr);
