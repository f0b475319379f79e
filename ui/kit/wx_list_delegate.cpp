/*
 * Lays out and paints each list item: an optional icon centred vertically, then text elided at the
 * right. ItemLayout is shared by paint and sizeHint so measured and drawn text positions agree.
 * Selected and hovered rows use the stretched selection picture, the icon's second frame and the
 * selected text colour.
 */
#include "wx_list_delegate.h"

#include <QFontMetrics>
#include <QPainter>

#include "uikit/wx_colors.h"
#include "uikit/wx_list_box.h"
#include "uikit/wx_list_model.h"
#include "uikit/wx_pictures.h"

CWxListDelegate::CWxListDelegate(CWxListBox* list) : QStyledItemDelegate(list), m_pList(list) {}

CWxListDelegate::Layout CWxListDelegate::ItemLayout(const QRect& item, bool hasIcon) {
    Layout layout;
    int textLeft = item.left() + kTextLeftNoIcon;
    if (hasIcon) {
        // A 24-pixel row gives top + (24 - 17) / 2, that is top + 3.
        const int top = item.top() + (item.height() - kIconHeight) / 2;
        layout.icon = QRect(item.left() + kIconLeft, top, kIconWidth, kIconHeight);
        // Text starts kTextAfterIcon past the icon, 48 pixels from the item's left.
        textLeft = layout.icon.left() + kTextAfterIcon;
    }
    layout.text =
        QRect(textLeft, item.top(), std::max(0, item.right() + 1 - textLeft - 4), item.height());
    return layout;
}

void CWxListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    const QString picture = index.data(CWxListModel::PictureRole).toString();
    const QString text = index.data(Qt::DisplayRole).toString();
    const bool bHighlight =
        (option.state & QStyle::State_Selected) || index.row() == m_pList->HoverRow();
    const Layout layout = ItemLayout(option.rect, !picture.isEmpty());

    painter->save();
    if (bHighlight)
        WxDrawStretched(*painter, QStringLiteral("list-item-selected"), option.rect);
    else
        painter->fillRect(option.rect, WxColor::ListItem());
    if (!picture.isEmpty()) {
        const WxPictureStrip icon(picture, kIconWidth, kIconHeight);
        icon.DrawFrame(*painter, layout.icon.topLeft(), bHighlight ? 1 : 0);
    }
    painter->setFont(option.font);
    painter->setPen(bHighlight ? WxColor::ListItemSelectedText() : QColor(Qt::black));
    const QString shown =
        QFontMetrics(option.font).elidedText(text, Qt::ElideRight, layout.text.width());
    painter->drawText(layout.text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    painter->restore();
}

QSize CWxListDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const bool hasIcon = !index.data(CWxListModel::PictureRole).toString().isEmpty();
    // A zero-width rect is enough, since only the text's left edge is used.
    const Layout layout = ItemLayout(QRect(0, 0, 0, m_pList->ItemHeight()), hasIcon);
    const int textWidth =
        QFontMetrics(option.font).horizontalAdvance(index.data(Qt::DisplayRole).toString());
    // Width is text start plus full text width plus the four-pixel gap; height is the list's item
    // height, not the option's.
    return QSize(layout.text.left() + textWidth + 4, m_pList->ItemHeight());
}
