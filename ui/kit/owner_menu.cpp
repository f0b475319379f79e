/*
 * Implements a menu whose rows are described by item records kept per action. A row can hold an
 * optional colour band, a left picture, text and a right picture. Adding an item creates the
 * action and stores its record. The style later asks the menu for its content width and calls
 * PaintItem for each row; both of these read the stored records, and PaintItem falls back to a
 * text-only record for actions added without one.
 */
#include "uikit/owner_menu.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "uikit/wx_colors.h"
#include "uikit/wx_pictures.h"

int COwnerMenuItem::TotalWidth() const {
    // The fixed parts alone (text width, band and pictures), without the gaps; ContentWidth takes
    // the larger of this and NeededWidth.
    return nWidth + (bBand ? nBandWidth : 0) + (bLeftPicture ? kLeftWidth : 0) +
           (bRightPicture ? kRightSide : 0);
}

int COwnerMenuItem::NeededWidth(const QFont& font) const {
    // Adds each gap and the measured text to the parts that are present; the gap after the text is
    // counted a second time when a right picture follows it.
    return (bBand ? nBandWidth : 0) + nGapBand + (bLeftPicture ? kLeftWidth : 0) + nGapLeft +
           QFontMetrics(font).horizontalAdvance(sText) + nGapText +
           (bRightPicture ? kRightSide + nGapText : 0);
}

// Places the parts left to right from the row's left edge, then places the right picture back from
// the right edge; the text takes whatever width is left between them.
COwnerMenuItem::Layout COwnerMenuItem::LayoutIn(const QRect& rect) const {
    Layout layout;
    int x = rect.left();
    if (bBand) {
        layout.band = QRect(x, rect.top(), nBandWidth, rect.height());
        x += nBandWidth;
    }
    x += nGapBand;
    if (bLeftPicture) {
        layout.left =
            QRect(x, rect.top() + (rect.height() - kLeftHeight) / 2, kLeftWidth, kLeftHeight);
        x += kLeftWidth;
    }
    x += nGapLeft;
    // QRect::right() is the last pixel, so one is added to get the exclusive edge before stepping
    // back by the text gap.
    int textRight = rect.right() + 1 - nGapText;
    if (bRightPicture) {
        layout.right = QRect(textRight - kRightSide, rect.top() + (rect.height() - kRightSide) / 2,
                             kRightSide, kRightSide);
        // With a right picture, the text must end one gap before it; for example, a picture
        // starting at x 176 with a gap of 8 ends the text at 168.
        textRight = layout.right.left() - nGapText;
    }
    // Clamped to zero so a row narrower than its fixed parts gets empty text and never a negative
    // width.
    layout.text = QRect(x, rect.top(), std::max(0, textRight - x), rect.height());
    return layout;
}

// When highlighted, shows the next frame of the strip if there is one: frame 0 of a two-frame
// strip becomes 1, while frame 1 stays 1. A negative frame passes through as -1.
static int FrameFor(const WxPictureStrip& picture, int frame, bool highlighted) {
    if (frame < 0) return -1;
    return (highlighted && frame + 1 < picture.FrameCount()) ? frame + 1 : frame;
}

COwnerMenu::COwnerMenu(QWidget* parent) : CWxMenuBase(parent) {}

QAction* COwnerMenu::AddItem(int command, const COwnerMenuItem& item) {
    QAction* action = AddCommand(command, item.sText);
    action->setEnabled(item.bEnabled);
    // The record is keyed by the action, so painting can find it later; adding the same action
    // again replaces its record.
    m_items.insert(action, item);
    return action;
}

COwnerMenu* COwnerMenu::AddSubMenu(const COwnerMenuItem& item) {
    // Parented to this menu, so the submenu is deleted along with it.
    auto* sub = new COwnerMenu(this);
    QAction* action = addMenu(sub);
    action->setText(item.sText);
    action->setEnabled(item.bEnabled);
    m_items.insert(action, item);
    return sub;
}

const COwnerMenuItem* COwnerMenu::ItemOf(const QAction* action) const {
    auto it = m_items.constFind(action);
    return it == m_items.cend() ? nullptr : &it.value();
}

int COwnerMenu::ContentWidth() const {
    int width = 0;
    // Takes the widest of every record, measured both ways.
    for (const COwnerMenuItem& item : m_items)
        width = std::max({width, item.TotalWidth(), item.NeededWidth(font())});
    // A sub-menu arrow needs room of its own.
    for (const QAction* action : actions()) {
        if (action->menu()) {
            // Added only once, however many submenus there are.
            width += 12;
            break;
        }
    }
    return width;
}

void COwnerMenu::PaintItem(QPainter& painter, const QAction* action, const QRect& rect,
                           bool highlighted) const {
    // Used for actions that have no record, so they still paint their text with default gaps and
    // no band or pictures.
    COwnerMenuItem fallback;
    fallback.sText = action->text();
    const COwnerMenuItem* item = ItemOf(action);
    if (!item) item = &fallback;
    const COwnerMenuItem::Layout layout = item->LayoutIn(rect);
    const bool enabled = action->isEnabled();

    painter.fillRect(rect, WxColor::MenuBackground());
    if (highlighted) {
        QRect highlight = rect;
        // The highlight starts right of the band, so the band's colour stays visible on a selected
        // row.
        if (item->bBand) highlight.setLeft(layout.band.right() + 1);
        painter.fillRect(highlight, WxColor::MenuHighlight());
    }
    if (item->bBand) painter.fillRect(layout.band, item->crBand);
    if (item->bLeftPicture) {
        const WxPictureStrip picture(item->sLeftPicture, COwnerMenuItem::kLeftWidth,
                                     COwnerMenuItem::kLeftHeight);
        picture.DrawFrame(painter, layout.left.topLeft(),
                          FrameFor(picture, item->nLeftFrame, highlighted));
    }
    if (item->bRightPicture) {
        const WxPictureStrip picture(item->sRightPicture, COwnerMenuItem::kRightSide,
                                     COwnerMenuItem::kRightSide);
        picture.DrawFrame(painter, layout.right.topLeft(),
                          FrameFor(picture, item->nRightFrame, highlighted));
    }
    QColor text = WxColor::MenuText();
    // Disabled text wins over the highlight; white is used only on an enabled, highlighted row.
    if (!enabled)
        text = WxColor::MenuInactiveText();
    else if (highlighted)
        text = Qt::white;
    painter.setFont(font());
    painter.setPen(text);
    const QString shown =
        QFontMetrics(font()).elidedText(item->sText, Qt::ElideRight, layout.text.width());
    painter.drawText(layout.text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    // The right picture takes the arrow's place, so both are never drawn together.
    if (action->menu() && !item->bRightPicture)
        DrawSubmenuArrow(painter, rect, enabled ? text : WxColor::MenuInactiveLine());
}
