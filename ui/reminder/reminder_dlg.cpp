/*
 * The reminder popup: it keeps copies of the task's key, title and start text. It has one OK
 * button, which also serves as the escape result. The title is shown as an enlarged message, and
 * the start time appears as a centred line in the extra room. When the dialog finishes it reports
 * the key to the host once, and then deletes itself.
 */
#include "reminder/reminder_dlg.h"

#include <ctime>

#include "lang/language_table.h"
#include "reminder/dialog_parts.h"
#include "uikit/wx_static.h"

QString ReminderStartText(wexo::UnixTime start) {
    // A zero start means no start, so the popup gets no date line.
    if (start == 0) return QString();
    const std::time_t t = static_cast<std::time_t>(start);
    std::tm local{};
    localtime_r(&t, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the adjustments.
    return QString::asprintf("%04d-%02d-%02d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                             local.tm_mday, local.tm_hour, local.tm_min);
}

CReminderDlg::CReminderDlg(const TaskRecord& task, ReminderPopupHost* host, QWidget* parent)
    : CPromptDlg(parent),
      m_key(KeyOf(task)),
      m_sTitle(QString::fromUtf8(task.sTitle)),
      m_sStart(ReminderStartText(task.tStartAt)),
      m_pHost(host) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    SetTitle(m_sTitle);
    AddButton(kWxIdOk, QString::fromUtf8(wexo::lpWxOK));
    SetDefaultButton(kWxIdOk);
    // Escape and the close button also count as OK.
    SetEscapeResult(kWxIdOk);
    // The task's title is what the popup is about: larger than a message.
    WxStaticStyle message = Message()->Style();
    message.nHeight = 16;
    message.nWeight = 500;
    Message()->SetStyle(message);
    SetMessage(m_sTitle);
    if (!m_sStart.isEmpty()) {
        m_pStart = MakeStatic(this, m_sStart, 30, 400, QColor(95, 94, 92));
        WxStaticStyle style = m_pStart->Style();
        style.nAlign = WxStaticStyle::Centered;
        m_pStart->SetStyle(style);
        // The date line gets the room below the title, 8 pixels less than kDateHeight.
        SetExtraHeight(kDateHeight - 8);
    }
    Arrange(kWidth);
    // m_bReported ensures the host hears about the popup at most once; a null host is skipped.
    connect(this, &QDialog::finished, this, [this] {
        if (m_bReported) return;
        m_bReported = true;
        if (m_pHost) m_pHost->ReminderDismissed(m_key);
    });
}

CReminderDlg::~CReminderDlg() = default;

void CReminderDlg::PlaceExtra(const QRect& room) {
    // m_pStart is null when the task has no start, so no room is used.
    if (m_pStart) m_pStart->setGeometry(room);
}

CReminderDlg* ShowReminderPopup(const TaskRecord& task, ReminderPopupHost* host, QWidget* parent) {
    auto* popup = new CReminderDlg(task, host, parent);
    popup->show();
    popup->raise();
    popup->activateWindow();
    return popup;
}
