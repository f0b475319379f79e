/*
 * Fills the shared prompt with the logout text and buttons for the given mode; in both modes the
 * default button and Escape give the choice that keeps the account logged in.
 */
#include "account/logout_dlg.h"

#include "lang/language_table.h"

CLogoutDlg::CLogoutDlg(int mode, QWidget* owner) : CPromptDlg(owner), m_nMode(mode) {
    SetTitle(QString::fromUtf8(wexo::lpWxLogoutPrompt));
    // Any mode value other than kAfterFailedSync gets the first question.
    if (mode == kAfterFailedSync) {
        SetMessage(QString::fromUtf8(wexo::lpWxLogoutFail));
        AddButton(kForceLogout, QString::fromUtf8(wexo::lpWxLogoutForce));
        AddButton(kStayLoggedIn, QString::fromUtf8(wexo::lpWxLogoutAbort));
        SetDefaultButton(kStayLoggedIn);
        SetEscapeResult(kStayLoggedIn);
    } else {
        SetMessage(QString::fromUtf8(wexo::lpWxLogoutText));
        AddButton(kCancel, QString::fromUtf8(wexo::lpWxLogoutCancel));
        AddButton(kLogout, QString::fromUtf8(wexo::lpWxLogout));
        AddButton(kSyncAndLogout, QString::fromUtf8(wexo::lpWxSyncLogout), 200);
        SetDefaultButton(kCancel);
        SetEscapeResult(kCancel);
    }
    Arrange(kWidth);
}
