/*
 * Menu that draws its own items: an icon column holding a picture-strip frame or a check mark,
 * then elided text, and an arrow for sub-menus. Pictures are kept per action in m_icons by
 * AddItem, and plain-text items get none. ContentWidth sizes the menu from the widest action text.
 */
#include "uikit/wx_menu.h"

#include <QFontMetrics>
#include <QPainter>

#include "uikit/wx_colors.h"
#include "uikit/wx_pictures.h"

namespace {
constexpr int kIconSide = 16;
constexpr int kTextRightSpace = 24;
}  // namespace

CWxMenu::CWxMenu(QWidget* parent) : CWxMenuBase(parent) {}

QAction* CWxMenu::AddItem(int command, const CWxMenuItem& item) {
    QAction* action = AddCommand(command, item.sText);
    // The action pointer keys its icon, read back in PaintItem.
    m_icons.insert(action, Entry{item.sPicture, item.nFrame});
    return action;
}

QAction* CWxMenu::AddItem(int command, const CWxMenuText& item) {
    return AddCommand(command, item.sText);
}

CWxMenu* CWxMenu::AddSubMenu(const QString& text) {
    auto* sub = new CWxMenu(this);
    QAction* action = addMenu(sub);
    action->setText(text);
    return sub;
}

int CWxMenu::ContentWidth() const {
    const QFontMetrics metrics(font());
    int width = 0;
    for (const QAction* action : actions()) {
        if (action->isSeparator()) continue;
        width = std::max(width, metrics.horizontalAdvance(action->text()));
    }
    // A widest text of 100 pixels gives kIconColumn + 124.
    return kIconColumn + width + kTextRightSpace;
}

void CWxMenu::PaintItem(QPainter& painter, const QAction* action, const QRect& rect,
                        bool highlighted) const {
    const QPalette& pal = palette();
    painter.fillRect(rect, highlighted ? WxColor::MenuHighlight() : WxColor::MenuBackground());

    // A 16-pixel box centred in the icon column; pictures use its left edge and check marks an
    // inset.
    const QRect iconRect(rect.left() + (kIconColumn - kIconSide) / 2,
                         rect.top() + (rect.height() - kIconSide) / 2, kIconSide, kIconSide);
    auto icon = m_icons.constFind(action);
    if (icon != m_icons.cend() && !icon->sPicture.isEmpty()) {
        // Strip height comes from the picture, at least 1, with frames 16 wide.
        const int height = std::max(1, WxPictureSize(icon->sPicture).height());
        const WxPictureStrip strip(icon->sPicture, kIconSide, height);
        // The light variant of the icon on the highlight, when it has one.
        const int frame = (highlighted && icon->nFrame + 1 < strip.FrameCount()) ? icon->nFrame + 1
                                                                                 : icon->nFrame;
        painter.save();
        // Disabled icons are drawn at 35% opacity; save and restore keep that off the text.
        if (!action->isEnabled()) painter.setOpacity(0.35);
        strip.DrawFrame(painter, QPoint(iconRect.left(), rect.top() + (rect.height() - height) / 2),
                        frame);
        painter.restore();
    } else if (action->isChecked()) {
        const QRect check(iconRect.left() + 2, iconRect.top() + 2, 12, 12);
        WxPictureStrip(QStringLiteral("menu-check"), 12, 12)
            .DrawFrame(painter, check.topLeft(), highlighted ? 1 : 0);
    }

    QColor text = pal.color(QPalette::Active, QPalette::WindowText);
    // Disabled wins over highlight for the text colour.
    if (!action->isEnabled())
        text = pal.color(QPalette::Disabled, QPalette::WindowText);
    else if (highlighted)
        text = pal.color(QPalette::Active, QPalette::HighlightedText);
    const QRect textRect(rect.left() + kIconColumn, rect.top(),
                         rect.width() - kIconColumn - kTextRightSpace + 8, rect.height());
    painter.setFont(font());
    painter.setPen(text);
    painter.drawText(
        textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetrics(font()).elidedText(action->text(), Qt::ElideRight, textRect.width()));
    if (action->menu()) DrawSubmenuArrow(painter, rect, text);
}
