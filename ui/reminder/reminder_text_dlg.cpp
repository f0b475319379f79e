/*
 * The modal message window on top of CPromptDlg. Cancel is added before OK, so Cancel sits at the
 * right edge with OK to its left. WxMessageBox configures the caption, warning icon and OK-only
 * form, then runs exec().
 */
#include "reminder/reminder_text_dlg.h"

#include <QApplication>
#include <QStyle>

#include "lang/language_table.h"
#include "reminder/dialog_parts.h"

CReminderTextDlg::CReminderTextDlg(const QString& text, QWidget* parent) : CPromptDlg(parent) {
    SetCaption(QStringLiteral("Wexo"));
    AddButton(kWxIdCancel, QString::fromUtf8(wexo::lpWxCancel));
    AddButton(kWxIdOk, QString::fromUtf8(wexo::lpWxOK));
    SetDefaultButton(kWxIdOk);
    SetEscapeResult(kWxIdCancel);
    SetMessage(text);
    Arrange(kWidth);
}

void CReminderTextDlg::SetCaption(const QString& caption) {
    SetTitle(caption);
}

void CReminderTextDlg::SetOkOnly() {
    HideButton(kWxIdCancel);
    SetEscapeResult(kWxIdOk);
    // Re-arranges at the current width so OK moves to the right edge.
    Arrange(width());
}

void CReminderTextDlg::SetWarning() {
    SetIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning));
}

int WxMessageBox(QWidget* owner, const QString& text, const QString& caption, WxMessageKind kind) {
    CReminderTextDlg dialog(text, owner);
    dialog.SetCaption(caption);
    if (kind == WxMessageKind::Warning) dialog.SetWarning();
    // Only Confirm keeps the Cancel button.
    if (kind != WxMessageKind::Confirm) dialog.SetOkOnly();
    // With no owner, the box blocks the whole application.
    if (!owner) dialog.setWindowModality(Qt::ApplicationModal);
    return dialog.exec();
}

bool ConfirmText(QWidget* owner, const QString& text) {
    // Escape or the close button give kWxIdCancel, hence false.
    return CReminderTextDlg(text, owner).exec() == kWxIdOk;
}
