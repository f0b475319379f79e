/*
 * Draws the settings dialog's navigation column as one checkable bitmap button per page, with one
 * button marked that also takes Tab focus. Clicks and Up or Down keys both go through Select and
 * then emit pageChosen, so the listener hears only user choices. Calling Select directly emits
 * nothing.
 */
#include "setup/left_setup_panel.h"

#include <QKeyEvent>
#include <QPainter>

#include "lang/language_table.h"
#include "reminder/dialog_parts.h"
#include "uikit/wx_bitmap_button.h"

CLeftSetupPanel::CLeftSetupPanel(QWidget* parent) : QWidget(parent) {
    resize(kWidth, kHeight);
    const char* texts[kPages] = {wexo::lpWxGeneral, wexo::lpWxShortcuts, wexo::lpWxSyncFreq,
                                 wexo::lpWxNetSetting};
    for (int i = 0; i < kPages; ++i) {
        auto* button = new CWxBitmapButton(this);
        button->SetFace(QStringLiteral("settings-nav"), 120, 24);
        // Buttons stack 30 pixels apart from y 8, so the fourth starts at 98.
        button->setGeometry(4, 8 + 30 * i, 120, 24);
        button->setText(QString::fromUtf8(texts[i]));
        button->setAccessibleName(button->text());
        button->SetTextFont(12, false);
        button->SetTextColors(Qt::black, QColor(16, 129, 240));
        button->SetTextInsets(8, 0, 0, 0);
        button->setCheckable(true);
        // The filter is what turns Up and Down on the marked button into page changes.
        button->installEventFilter(this);
        ShowFocusAsHighlight(button);
        connect(button, &QAbstractButton::clicked, this, [this, i] {
            Select(i);
            emit pageChosen(i);
        });
        m_pButtons[i] = button;
    }
    Select(0);
}

void CLeftSetupPanel::Select(int page) {
    // Out-of-range pages are ignored, leaving the mark where it was.
    if (page < 0 || page >= kPages) return;
    // Read before the mark moves, so focus follows the mark only if the old marked button had it;
    // in the constructor index 0 is compared with itself.
    const bool hadFocus = m_pButtons[m_nSelected]->hasFocus();
    m_nSelected = page;
    // One stop for Tab, as a tab bar: the marked button; Up and Down move
    // the mark.
    for (int i = 0; i < kPages; ++i) {
        m_pButtons[i]->setChecked(i == page);
        m_pButtons[i]->SetFrameIndex(i == page ? 1 : -1);
        m_pButtons[i]->setFocusPolicy(i == page ? Qt::StrongFocus : Qt::ClickFocus);
    }
    if (hadFocus) m_pButtons[page]->setFocus();
}

bool CLeftSetupPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    int step = 0;
    if (key == Qt::Key_Up) step = -1;
    if (key == Qt::Key_Down) step = 1;
    // Keys on an unmarked button, and keys other than Up and Down, pass on unchanged.
    if (step == 0 || watched != m_pButtons[m_nSelected]) return false;
    // Adding kPages keeps the sum non-negative: Up on page 0 gives (0 - 1 + 4) % 4 = 3, and Down
    // on page 3 gives 0.
    const int page = (m_nSelected + step + kPages) % kPages;
    Select(page);
    emit pageChosen(page);
    return true;
}

void CLeftSetupPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(246, 248, 249));
    painter.setPen(QColor(210, 212, 214));
    // The edge line is drawn on the last pixel column, inside the widget.
    painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
}
