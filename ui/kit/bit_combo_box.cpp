/*
 * Draws a flat combo box and its drop-down list by hand instead of with the platform style.
 * BitListDelegate paints each row of the CBitListBox that CBitComboBox installs as its popup view.
 * CBitComboBox paints its own closed face: a border, the elided current text and a chevron in an
 * arrow column on the right. The face reads state set by SetInactiveLook, SetColors and the enter
 * and leave events, and each of these calls update so the change shows at once.
 */
#include "uikit/bit_combo_box.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include "uikit/wx_colors.h"

namespace {

// Width of the arrow column at the right of the closed box; both the text rectangle and the size
// hint reserve it.
constexpr int kArrowWidth = 18;
// Every popup row has this height, which is why the list can declare uniform item sizes.
constexpr int kRowHeight = 22;

class BitListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        const bool bSelected = option.state & QStyle::State_Selected;
        const bool bHover = option.state & QStyle::State_MouseOver;
        QColor back = Qt::white;
        QColor text = QColor(60, 60, 60);
        // Selection wins over hover. A disabled row keeps its background but takes the placeholder
        // text colour.
        if (bSelected) {
            back = WxColor::MenuHighlight();
            text = Qt::white;
        } else if (bHover) {
            back = QColor(204, 231, 247);
        }
        if (!(option.state & QStyle::State_Enabled)) text = WxColor::Placeholder();
        painter->fillRect(option.rect, back);
        painter->setPen(text);
        painter->setFont(option.font);
        // The text has a 6 px inset on the left and 4 px on the right, and is elided with a
        // trailing ellipsis to fit that width.
        const QRect r = option.rect.adjusted(6, 0, -4, 0);
        painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          QFontMetrics(option.font)
                              .elidedText(index.data().toString(), Qt::ElideRight, r.width()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Text width plus 12 covers the 10 px of insets with a little slack; a 60 px label gives a
        // 72 by 22 row.
        return QSize(QFontMetrics(option.font).horizontalAdvance(index.data().toString()) + 12,
                     kRowHeight);
    }
};

}  // namespace

CBitListBox::CBitListBox(QWidget* parent) : QListView(parent) {
    setItemDelegate(new BitListDelegate(this));
    // Mouse tracking lets rows receive State_MouseOver while no button is held, so the hover
    // colour appears.
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(true);
}

CBitComboBox::CBitComboBox(QWidget* parent) : QComboBox(parent) {
    setView(new CBitListBox(this));
    setMaxVisibleItems(10);
    // WA_Hover makes the widget receive the enter and leave events that drive the hover border.
    setAttribute(Qt::WA_Hover);
}

void CBitComboBox::SetInactiveLook(bool inactive) {
    m_bInactive = inactive;
    update();
}

void CBitComboBox::SetColors(const QColor& text, const QColor& background, const QColor& border) {
    m_crText = text;
    m_crBackground = background;
    m_crBorder = border;
    update();
}

QSize CBitComboBox::sizeHint() const {
    const QFontMetrics metrics(font());
    int width = 40;
    for (int i = 0; i < count(); ++i)
        width = std::max(width, metrics.horizontalAdvance(itemText(i)));
    // Width is the widest item text (at least 40), plus 8 for text padding, the arrow column and 4
    // more; a widest item of 60 gives 60 + 8 + 18 + 4 = 90. Height is at least 22, or the font
    // height plus 8 if that is larger.
    return QSize(width + 8 + kArrowWidth + 4, std::max(22, metrics.height() + 8));
}

void CBitComboBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Inactive and disabled look the same: grey fill, placeholder-coloured text and arrow, and no
    // hover border.
    const bool bGrey = m_bInactive || !isEnabled();
    painter.fillRect(rect(), bGrey ? QColor(246, 247, 248) : m_crBackground);
    painter.setPen(m_bHover && !bGrey ? WxColor::MenuHighlight() : m_crBorder);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    const QColor text = bGrey ? WxColor::Placeholder() : m_crText;
    const QRect textRect = rect().adjusted(6, 0, -kArrowWidth - 2, 0);
    painter.setPen(text);
    painter.drawText(
        textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetrics(font()).elidedText(currentText(), Qt::ElideRight, textRect.width()));

    // The chevron is centred in the arrow column. At width 90 its centre is at x 80, so it spans
    // 76.5 to 83.5 with its tip 1.75 px below the centre line.
    const QPointF c(width() - kArrowWidth / 2.0 - 1, height() / 2.0 + 0.5);
    QPainterPath arrow;
    arrow.moveTo(c.x() - 3.5, c.y() - 2);
    arrow.lineTo(c.x(), c.y() + 1.75);
    arrow.lineTo(c.x() + 3.5, c.y() - 2);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(bGrey ? WxColor::Placeholder() : QColor(110, 116, 122), 1.5, Qt::SolidLine,
                        Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(arrow);
}

void CBitComboBox::enterEvent(QEnterEvent* event) {
    m_bHover = true;
    update();
    QComboBox::enterEvent(event);
}

void CBitComboBox::leaveEvent(QEvent* event) {
    m_bHover = false;
    update();
    QComboBox::leaveEvent(event);
}
