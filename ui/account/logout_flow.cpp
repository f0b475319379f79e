/*
 * Chains the logout question, the pre-logout sync dialog, the question after a failed sync and
 * wexo::Logout; any cancel along the way returns false before the sync worker is touched.
 */
#include "account/logout_flow.h"

#include "account/logout_dlg.h"
#include "account/sync_dlg.h"
#include "lang/language_table.h"
#include "reminder/dialog_parts.h"
#include "reminder/reminder_text_dlg.h"
#include "session/account.h"
#include "session/session.h"

namespace {

// Fills the table text's printf-style placeholder with value.
QString Formatted(const char* text, const std::string& value) {
    return QString::asprintf(text, value.c_str());
}

}  // namespace

bool RunLogout(QWidget* parent, wexo::Session& session, const std::function<void()>& startSync) {
    const int choice = CLogoutDlg(CLogoutDlg::kFirstQuestion, parent).exec();
    if (choice == CLogoutDlg::kSyncAndLogout) {
        const int synced = CSyncDlg(startSync, parent).exec();
        if (synced == kWxIdCancel) return false;
        // A finished sync falls through to the wipe; a failed one does so only when the user
        // forces the logout.
        if (synced == CSyncDlg::kFailed &&
            CLogoutDlg(CLogoutDlg::kAfterFailedSync, parent).exec() != CLogoutDlg::kForceLogout)
            return false;
    } else if (choice != CLogoutDlg::kLogout) {
        return false;
    }

    wexo::SyncWorker& worker = session.Worker();
    // Remembered so that a failed logout restarts the worker only if it had been running.
    const bool wasRunning = worker.Running();
    worker.Stop();
    const wexo::LogoutResult result = wexo::Logout(session);
    if (result.code != WX_OK) {
        if (wasRunning) worker.Start();
        WxMessageBox(parent, Formatted(wexo::lpWxLogoutCopyFailed, result.sError),
                     QStringLiteral("Wexo"), WxMessageKind::Warning);
        return false;
    }
    if (!result.sCopyPath.empty())
        WxMessageBox(parent, Formatted(wexo::lpWxLogoutCopied, result.sCopyPath),
                     QStringLiteral("Wexo"), WxMessageKind::Information);
    return true;
}
