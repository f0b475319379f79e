/*
 * Covers a widget with a single translucent colour and stays matched to its size through an event
 * filter on that widget. CAutoShowTransV2 shows a black cover over a widget's top-level window for
 * as long as the guard object lives.
 */
#include "uikit/trans_dialog.h"

#include <QEvent>
#include <QPainter>

CTransDialog::CTransDialog(QWidget* covered, const QColor& color, int alpha)
    : QWidget(covered), m_crColor(color), m_nAlpha(alpha) {
    // Qt paints no background under the overlay, so only the translucent fill is drawn over the
    // covered widget.
    setAttribute(Qt::WA_NoSystemBackground);
    if (covered) covered->installEventFilter(this);
    Cover();
}

void CTransDialog::SetColor(const QColor& color, int alpha) {
    m_crColor = color;
    m_nAlpha = alpha;
    update();
}

void CTransDialog::Cover() {
    if (QWidget* covered = parentWidget()) setGeometry(covered->rect());
    // Raised so the overlay stays above sibling widgets added after it.
    raise();
}

void CTransDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor color = m_crColor;
    color.setAlpha(m_nAlpha);
    painter.fillRect(rect(), color);
}

bool CTransDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) Cover();
    return false;
}

CAutoShowTransV2::CAutoShowTransV2(QWidget* covered) {
    if (!covered) return;
    // The whole top-level window is dimmed, not just the given widget; the overlay is a child of
    // that window, so it also dies with it.
    m_pOverlay = new CTransDialog(covered->window(), Qt::black, kAlpha);
    m_pOverlay->show();
}

CAutoShowTransV2::~CAutoShowTransV2() {
    // The guarded pointer is empty once the window has already deleted the overlay, in which case
    // nothing is done.
    if (m_pOverlay) {
        m_pOverlay->hide();
        delete m_pOverlay.data();
    }
}
