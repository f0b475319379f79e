#include "setup/left_setup_panel.h"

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
        button->setGeometry(4, 8 + 30 * i, 120, 24);
        button->setText(QString::fromUtf8(texts[i]));
        button->setAccessibleName(button->text());
        button->SetTextFont(12, false);
        button->SetTextColors(Qt::black, Qt::black);
        button->SetTextInsets(8, 0, 0, 0);
        button->setCheckable(true);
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
    if (page < 0 || page >= kPages) return;
    m_nSelected = page;
    for (int i = 0; i < kPages; ++i) {
        m_pButtons[i]->setChecked(i == page);
        m_pButtons[i]->SetFrameIndex(i == page ? 1 : -1);
    }
}

void CLeftSetupPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(246, 248, 249));
    painter.setPen(QColor(210, 212, 214));
    painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
}
