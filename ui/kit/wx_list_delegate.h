#pragma once

#include <QRect>
#include <QStyledItemDelegate>

class CWxListBox;

// Draws the items of a kit list: the icon and the text on the item colour,
// or (selected, under the pointer or under a drag) on the selection
// picture with the icon's second frame and light text.
class CWxListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kIconLeft = 20;
    static constexpr int kTextAfterIcon = 28;
    static constexpr int kTextLeftNoIcon = 10;
    static constexpr int kIconWidth = 16;
    static constexpr int kIconHeight = 17;

    explicit CWxListDelegate(CWxListBox* list);

    struct Layout {
        QRect icon;  // empty without an icon
        QRect text;
    };
    static Layout ItemLayout(const QRect& item, bool hasIcon);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CWxListBox* m_pList;
};
