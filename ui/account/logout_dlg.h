#pragma once

#include "reminder/prompt_dlg.h"

// The logout prompt. Mode -1 asks whether to sync first: kLogout, kCancel or
// kSyncAndLogout. Mode 1 follows a sync that could not send a task:
// kStayLoggedIn or kForceLogout. Escape and the close button give kCancel
// in mode -1 and kStayLoggedIn in mode 1, so that nothing is wiped unless a
// button says so.
class CLogoutDlg : public CPromptDlg {
    Q_OBJECT
public:
    static constexpr int kFirstQuestion = -1;
    static constexpr int kAfterFailedSync = 1;

    static constexpr int kLogout = 1;
    static constexpr int kCancel = 2;
    static constexpr int kSyncAndLogout = 3;
    static constexpr int kStayLoggedIn = 1;
    static constexpr int kForceLogout = 2;

    static constexpr int kWidth = 400;

    explicit CLogoutDlg(int mode = kFirstQuestion, QWidget* owner = nullptr);

    int Mode() const { return m_nMode; }

private:
    int m_nMode;
};
