#pragma once

#include "reminder/prompt_dlg.h"

// The message window: a text with OK and Cancel (or OK alone), modal.
// exec() gives kWxIdOk or kWxIdCancel; Escape and the close button cancel,
// Enter presses the focused button, OK when the window opens.
class CReminderTextDlg : public CPromptDlg {
    Q_OBJECT
public:
    static constexpr int kWidth = 360;

    explicit CReminderTextDlg(const QString& text, QWidget* parent = nullptr);

    // The title bar's text; "Wexo" unless set.
    void SetCaption(const QString& caption);
    // A message to acknowledge: the Cancel button goes, Escape gives OK too.
    void SetOkOnly();
    void SetWarning();
};

// The program's message boxes, in the kit's look. Modal over the owner (or
// the whole program, with none). Returns kWxIdOk or kWxIdCancel.
enum class WxMessageKind { Warning, Confirm, Information };
int WxMessageBox(QWidget* owner, const QString& text, const QString& caption, WxMessageKind kind);

// A question with OK and Cancel (the Archive and Empty confirmations): true
// for OK.
bool ConfirmText(QWidget* owner, const QString& text);
