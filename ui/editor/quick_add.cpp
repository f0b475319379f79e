/*
 * A one-line dialog turns typed text into a new task. Enter calls AddTask, which builds an
 * Inbox-default record and lets the optional readText hook fill its fields. If the hook returns
 * false, it falls back to a plain title. The record goes to the store through TaskCommands; only
 * then is the edit cleared and the added callback run. While the user types or moves the cursor,
 * Highlight asks recognised for ranges and paints them as input-method format attributes. Escape
 * and reject hide the window, so its text survives until the next add.
 */
#include "editor/quick_add.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextCharFormat>
#include <QPainter>

#include "domain/new_task.h"
#include "lang/language_table.h"
#include "uikit/wx_edit.h"
#include "uikit/wx_pictures.h"
#include "view/task_commands.h"

namespace wexo {

CQuickAddDlg::CQuickAddDlg(TaskCommands& commands, QWidget* parent)
    : CWxDialog(parent), m_commands(commands) {
    setObjectName(QStringLiteral("QuickAdd"));
    SetTitle(QString::fromUtf8(lpWxQuickAdd));
    SetTitleButtons(CWxTitleBar::FlagClose);
    setFixedSize(420, 80);
    m_pEdit = new CWxEdit(this);
    m_pEdit->setObjectName(QStringLiteral("QuickAddText"));
    m_pEdit->setGeometry(14, 40, 368, 26);
    // Caps the text, and so a plain title, at 255 characters.
    m_pEdit->setMaxLength(255);
    m_pEdit->SetEnterMode(WxEnterMode::Forward);
    m_pEdit->setAccessibleName(QString::fromUtf8(lpWxQuickAdd));
    QFont font = m_pEdit->font();
    font.setPixelSize(13);
    m_pEdit->setFont(font);
    // The bool result of AddTask is dropped here, so a refused add simply leaves the text in
    // place.
    connect(m_pEdit, &CWxEdit::enterPressed, this, [this] { AddTask(); });
    connect(m_pEdit, &QLineEdit::textChanged, this, &CQuickAddDlg::Highlight);
    // Cursor moves also re-highlight, because the attribute offsets are relative to the cursor and
    // go stale when it moves.
    connect(m_pEdit, &QLineEdit::cursorPositionChanged, this, &CQuickAddDlg::Highlight);
    // Focus given to the dialog goes on to the edit.
    setFocusProxy(m_pEdit);
}

void CQuickAddDlg::SetText(const QString& text) {
    m_pEdit->setText(text);
}

void CQuickAddDlg::ShowInFront() {
    showNormal();
    raise();
    activateWindow();
    m_pEdit->setFocus();
}

bool CQuickAddDlg::AddTask() {
    // Placeholder text counts as empty, and trimming means a line of spaces adds nothing.
    const QString text = m_pEdit->IsShowingPlaceholder() ? QString() : m_pEdit->text().trimmed();
    if (text.isEmpty()) return false;
    TaskRecord task;
    ApplyNewTaskDefaults(Box::Inbox, task);
    task.sTitle = text.toStdString();
    // A false result may come after the hook has written some fields, so the record is rebuilt
    // from the defaults with only the title.
    if (readText && !readText(task.sTitle, task)) {
        task = TaskRecord{};
        ApplyNewTaskDefaults(Box::Inbox, task);
        task.sTitle = text.toStdString();
    }
    if (m_commands.CmdAddTaskQuiet(task) != WX_OK) return false;
    // Cleared only after the store accepted the task, so a failure keeps what was typed.
    m_pEdit->clear();
    if (added) added();
    return true;
}

void CQuickAddDlg::Highlight() {
    // A line edit shows formats only as input-method attributes, which
    // count from the cursor.
    QList<QInputMethodEvent::Attribute> formats;
    if (recognised && !m_pEdit->IsShowingPlaceholder()) {
        QTextCharFormat format;
        format.setForeground(QColor(30, 115, 200));
        format.setBackground(QColor(226, 238, 251));
        const int cursor = m_pEdit->cursorPosition();
        // Offsets are taken from the cursor. For "call mom tomorrow" with the cursor at 17 and a
        // range [9, 17), the attribute starts at -8 with length 8.
        for (const auto& [begin, end] : recognised(m_pEdit->text())) {
            // Empty or reversed ranges are dropped.
            if (end > begin)
                formats << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, begin - cursor,
                                                        end - begin, format);
        }
    }
    // Nothing is sent when nothing is shown and nothing was shown before. When earlier highlights
    // exist, an event with an empty list is still sent to wipe them.
    if (formats.isEmpty() && !m_bHighlighted) return;
    m_bHighlighted = !formats.isEmpty();
    // The empty preedit string means only the formats change and no text is inserted.
    QInputMethodEvent event(QString(), formats);
    QCoreApplication::sendEvent(m_pEdit, &event);
}

void CQuickAddDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    CWxDialog::keyPressEvent(event);
}

// The close button and dialog rejection also hide instead of closing, keeping the typed text.
void CQuickAddDlg::reject() {
    hide();
}

void CQuickAddDlg::paintEvent(QPaintEvent* event) {
    CWxDialog::paintEvent(event);
    QPainter painter(this);
    // Drawn after the base class has painted, so the picture lies on top of it.
    WxDrawPicture(painter, QStringLiteral("quickadd-background"), QPoint(1, 28));
}

}  // namespace wexo
