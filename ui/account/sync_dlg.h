#pragma once

#include <QBasicTimer>
#include <functional>

#include "reminder/prompt_dlg.h"

class CGradientProgressCtrl;
class CWxStatic;

// The progress of the sync before a logout: a bar and "sent / to send"
// under "Syncing...", fed by the worker's push counters. It starts the sync
// through the main window's manual sync path when it opens, looks at the
// counters once a second, and ends with kWxIdOk when every task was sent
// without a network error, kFailed when a task could not be sent, or
// kWxIdCancel from its Cancel button (the sync itself goes on).
class CSyncDlg : public CPromptDlg {
    Q_OBJECT
public:
    static constexpr int kFailed = -1;
    static constexpr int kWidth = 360;
    static constexpr int kTickMs = 1000;

    explicit CSyncDlg(std::function<void()> startSync, QWidget* owner = nullptr);

    // One look at the counters; the timer calls it.
    void Tick();

    CGradientProgressCtrl* Bar() const { return m_pBar; }
    CWxStatic* Counter() const { return m_pCounter; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void PlaceExtra(const QRect& room) override;

private:
    std::function<void()> m_startSync;
    CGradientProgressCtrl* m_pBar = nullptr;
    CWxStatic* m_pCounter = nullptr;
    QBasicTimer m_timer;
    bool m_bStarted = false;
};
