/*
 * Shows a delayed, frameless tooltip for registered widgets, with text and an optional 16-pixel
 * picture. Event filters on each tool widget, and on its viewport when it is a scroll area, feed
 * mouse moves into OnMouseMove. That restarts a single-shot show timer, so the tip appears only
 * after the pointer rests. ShowTip positions the window near the cursor within the screen, then
 * installs an application-wide filter and a periodic check. Any mouse press or pointer movement
 * then hides the tip. m_pPending names the tool waiting for the show timer and is cleared whenever
 * that wait is cancelled.
 */
#include "uikit/wx_tip.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>

#include "uikit/wx_colors.h"
#include "uikit/wx_pictures.h"

namespace {
constexpr int kIconSide = 16;
constexpr int kIconGap = 4;
constexpr Qt::TextFlag kTextFlags = Qt::TextExpandTabs;
}  // namespace

CWxTip::CWxTip(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    // The tip never takes focus or mouse input, so pointer events keep reaching the tool widget
    // underneath.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    QFont f = QApplication::font("QToolTip");
    f.setPixelSize(12);
    setFont(f);
}

CWxTip::~CWxTip() {
    if (m_bWatchingApp) qApp->removeEventFilter(this);
}

void CWxTip::AddTool(QWidget* window, const QString& text, const QString& picture) {
    if (!window) return;
    const bool bNew = !m_tools.contains(window);
    m_tools.insert(window, Tool{text, picture});
    // A widget added again only has its text and picture replaced. It does not get a second filter
    // or a second destroyed connection.
    if (!bNew) return;
    window->setMouseTracking(true);
    window->installEventFilter(this);
    // The mouse events of a scroll area arrive at its viewport, so the viewport is watched too.
    // ToolFor maps it back to the area.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(window)) {
        area->viewport()->setMouseTracking(true);
        area->viewport()->installEventFilter(this);
    }
    // The entry is removed on destruction, so m_tools never holds a dangling widget pointer as a
    // key.
    connect(window, &QObject::destroyed, this, [this, window] { m_tools.remove(window); });
}

void CWxTip::SetToolText(QWidget* window, const QString& text) {
    auto it = m_tools.find(window);
    if (it != m_tools.end()) it->sText = text;
}

void CWxTip::RemoveTool(QWidget* window) {
    if (!m_tools.remove(window)) return;
    window->removeEventFilter(this);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(window))
        area->viewport()->removeEventFilter(this);
    // If the removed tool was waiting to show, the timer is stopped so ShowTip cannot run for it.
    if (m_pPending == window) {
        m_showTimer.stop();
        m_pPending = nullptr;
    }
}

QString CWxTip::ToolText(QWidget* window) const {
    return m_tools.value(window).sText;
}

QWidget* CWxTip::ToolFor(QObject* object) const {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    if (m_tools.contains(widget)) return widget;
    // The viewport of a registered scroll area.
    QWidget* parent = widget->parentWidget();
    if (parent && m_tools.contains(parent) && qobject_cast<QAbstractScrollArea*>(parent))
        return parent;
    return nullptr;
}

bool CWxTip::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        // While a tip is shown, this filter is installed on the whole application. A press
        // anywhere then cancels a pending show and hides the tip.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
            m_showTimer.stop();
            m_pPending = nullptr;
            HideTip();
            break;
        case QEvent::MouseMove:
            if (QWidget* tool = ToolFor(watched))
                OnMouseMove(tool, static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            break;
        case QEvent::Leave:
            if (QWidget* tool = ToolFor(watched); tool && tool == m_pPending) {
                m_showTimer.stop();
                m_pPending = nullptr;
            }
            // Leaving a tool widget marks the pointer as moved, so the next check tick hides a
            // visible tip.
            if (ToolFor(watched)) m_bMovedSinceShown = true;
            break;
        default:
            break;
    }
    // The filter only observes. It returns false so every event still reaches its target.
    return false;
}

void CWxTip::RelayEvent(QWidget* window, QEvent* event) {
    // This is for widgets that forward their own events. Moves for registered widgets skip ToolFor
    // because the caller already names the tool.
    if (event->type() == QEvent::MouseMove && m_tools.contains(window)) {
        OnMouseMove(window, static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return;
    }
    eventFilter(window, event);
}

void CWxTip::OnMouseMove(QWidget* window, const QPoint& global) {
    // A repeated move to the same spot is ignored while a show is pending or visible, so duplicate
    // move events do not keep postponing the tip.
    if (global == m_lastPos && (m_showTimer.isActive() || isVisible())) return;
    m_lastPos = global;
    if (isVisible()) m_bMovedSinceShown = true;
    m_pPending = window;
    // Each real move restarts the timer, so the tip appears only after the pointer has stayed
    // still for kShowDelayMs.
    m_showTimer.start(kShowDelayMs, Qt::PreciseTimer, this);
}

QSize CWxTip::TipSizeFor(const QString& text, const QString& picture) const {
    const QRect bounds =
        QFontMetrics(font()).boundingRect(QRect(0, 0, 4000, 4000), kTextFlags, text);
    int w = bounds.width();
    int h = bounds.height();
    if (!picture.isEmpty()) {
        w += kIconSide + kIconGap;
        h = std::max(h, kIconSide);
    }
    return QSize(w + 2 * kPadding, h + 2 * kPadding);
}

void CWxTip::ShowTip() {
    QWidget* window = m_pPending;
    m_pPending = nullptr;
    // The tool might have been hidden during the delay. In that case, or when its text is empty,
    // nothing is shown.
    if (!window || !window->isVisible()) return;
    const Tool tool = m_tools.value(window);
    if (tool.sText.isEmpty()) return;
    m_sShownText = tool.sText;
    m_sShownPicture = tool.sPicture;
    QPoint at = m_lastPos + QPoint(0, kOffsetY);
    const QSize size = TipSizeFor(m_sShownText, m_sShownPicture);
    if (QScreen* screen = QGuiApplication::screenAt(m_lastPos)) {
        const QRect area = screen->availableGeometry();
        // The tip is pulled left so its right edge stays on screen. With an available right edge
        // of 1919 and a width of 200, x is at most 1720.
        at.setX(std::min(at.x(), area.right() + 1 - size.width()));
        // If the tip would run off the bottom, it flips to sit 4 pixels above the cursor instead
        // of kOffsetY below it.
        if (at.y() + size.height() > area.bottom() + 1) at.setY(m_lastPos.y() - size.height() - 4);
    }
    setGeometry(QRect(at, size));
    // The cursor position at show time is the reference that the check timer compares against.
    m_shownPos = QCursor::pos();
    m_bMovedSinceShown = false;
    show();
    raise();
    update();
    if (!m_bWatchingApp) {
        qApp->installEventFilter(this);
        m_bWatchingApp = true;
    }
    m_checkTimer.start(kCheckPeriodMs, Qt::PreciseTimer, this);
    emit tipShown();
}

void CWxTip::HideTip() {
    m_checkTimer.stop();
    if (m_bWatchingApp) {
        qApp->removeEventFilter(this);
        m_bWatchingApp = false;
    }
    if (!isVisible()) return;
    hide();
    emit tipHidden();
}

void CWxTip::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_showTimer.timerId()) {
        m_showTimer.stop();
        ShowTip();
    } else if (event->timerId() == m_checkTimer.timerId()) {
        // Each check tick hides the tip once the cursor has moved from where it was at show time,
        // or a move or leave was seen.
        if (m_bMovedSinceShown || QCursor::pos() != m_shownPos) HideTip();
    } else {
        QWidget::timerEvent(event);
    }
}

void CWxTip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), WxColor::TipBackground());
    painter.setPen(WxColor::TipFrame());
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    QRect inner = rect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
    if (!m_sShownPicture.isEmpty()) {
        // The picture is drawn as frame 0 of a 16×16 strip, and the text starts after the icon and
        // the gap.
        WxPictureStrip(m_sShownPicture, kIconSide, kIconSide)
            .DrawFrame(painter, QPoint(inner.left(), inner.top()), 0);
        inner.setLeft(inner.left() + kIconSide + kIconGap);
    }
    painter.setPen(Qt::black);
    painter.drawText(inner, kTextFlags | Qt::AlignLeft | Qt::AlignTop, m_sShownText);
}
