/*
 * Wraps QMenu so that each action can carry an integer command id, and reports a chosen action as
 * that id through the commandChosen signal. The constructor sets the shared menu style and font,
 * and routes triggered through CommandOf. It also offers background, separator and submenu-arrow
 * painting for the style to call.
 */
#include "uikit/wx_menu_base.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

#include "menu_style.h"
#include "uikit/wx_colors.h"

CWxMenuBase::CWxMenuBase(QWidget* parent) : QMenu(parent) {
    setStyle(CWxMenuStyle::Instance());
    setFont(MenuFont());
    // Actions added with a negative id, or not through AddCommand, have no entry in m_commands, so
    // CommandOf gives -1 and no signal is emitted.
    connect(this, &QMenu::triggered, this, [this](QAction* action) {
        const int command = CommandOf(action);
        if (command >= 0) emit commandChosen(command);
    });
}

CWxMenuBase::~CWxMenuBase() = default;

QFont CWxMenuBase::MenuFont() {
    QFont font = QApplication::font("QMenu");
    font.setPixelSize(12);
    return font;
}

QAction* CWxMenuBase::AddCommand(int command, const QString& text) {
    QAction* action = addAction(text);
    // Negative ids are never stored, so -1 can safely mean "no command" in CommandOf.
    if (command >= 0) m_commands.insert(action, command);
    return action;
}

int CWxMenuBase::CommandOf(const QAction* action) const {
    return m_commands.value(action, -1);
}

// This is a linear scan over the map. If several actions share an id, it returns whichever one
// hash iteration reaches first.
QAction* CWxMenuBase::ActionOf(int command) const {
    for (auto it = m_commands.cbegin(); it != m_commands.cend(); ++it) {
        if (it.value() == command) return const_cast<QAction*>(it.key());
    }
    return nullptr;
}

void CWxMenuBase::PaintBackground(QPainter& painter, const QRect& rect) const {
    painter.fillRect(rect, WxColor::MenuBackground());
    painter.setPen(WxColor::MenuInactiveLine());
    // The frame uses the widget's own size rather than rect, so the one-pixel border stays on the
    // menu edge even when rect covers only part of it.
    painter.drawRect(QRect(0, 0, width() - 1, height() - 1));
}

void CWxMenuBase::PaintSeparator(QPainter& painter, const QRect& rect) const {
    painter.fillRect(rect, WxColor::MenuBackground());
    painter.setPen(WxColor::MenuInactiveLine());
    const int y = rect.center().y();
    // The line is inset 6 pixels on each side and runs along the vertical centre of the separator
    // row.
    painter.drawLine(rect.left() + 6, y, rect.right() - 6, y);
}

void CWxMenuBase::DrawSubmenuArrow(QPainter& painter, const QRect& rect,
                                   const QColor& color) const {
    // The chevron is centred 8.5 pixels in from the right edge. The half-pixel offsets place the
    // 1.5-pixel antialiased strokes on pixel centres.
    const QPointF c(rect.right() - 8.5, rect.center().y() + 0.5);
    QPainterPath path;
    path.moveTo(c.x() - 2, c.y() - 4);
    path.lineTo(c.x() + 2, c.y());
    path.lineTo(c.x() - 2, c.y() + 4);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}
