/*
 * A painted label that shows an optional prefix plus its text in a configurable font, padding and
 * alignment, or just a solid fill colour. It can also show a centred picture and act as the
 * clickable owner of a drop-down list box. ComputeTextLayout is shared by painting and sizeHint.
 * It decides whether the unwrapped text fits the padded width and elides each line when it does
 * not. SetStyle and SetFillColor switch between the text painter and the pure colour-fill painter.
 */
#include "uikit/wx_static.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>

#include "uikit/wx_list_box.h"
#include "uikit/wx_pictures.h"

CWxStatic::CWxStatic(QWidget* parent) : QWidget(parent) {}

CWxStatic::~CWxStatic() {
    // The list keeps a back pointer to this widget, so it is cleared here. Otherwise the list
    // would point to a destroyed owner.
    if (CWxListBox* list = m_pDropDown.data()) list->SetOwner(nullptr);
}

void CWxStatic::SetText(const QString& text) {
    if (text == m_sText) return;
    m_sText = text;
    update();
}

void CWxStatic::SetPrefix(const QString& prefix) {
    m_sPrefix = prefix;
    update();
}

void CWxStatic::SetStyle(const WxStaticStyle& style) {
    m_style = style;
    // Choosing a style always goes back to the text painter, undoing an earlier SetFillColor.
    m_painter = Painter::Text;
    update();
}

void CWxStatic::SetFillColor(const QColor& color) {
    m_style.crFill = color;
    m_painter = Painter::ColorFill;
    update();
}

void CWxStatic::SetPicture(const QString& name) {
    m_sPicture = name;
    update();
}

void CWxStatic::AttachDropDown(CWxListBox* list) {
    m_pDropDown = list;
    if (list) list->SetOwner(this);
}

CWxStatic::TextLayout CWxStatic::ComputeTextLayout() const {
    TextLayout layout;
    layout.font = font();
    if (m_style.nHeight > 0) layout.font.setPixelSize(m_style.nHeight);
    if (m_style.nWeight > 0) layout.font.setWeight(QFont::Weight(m_style.nWeight));
    if (!m_style.sFaceName.isEmpty()) layout.font.setFamily(m_style.sFaceName);
    layout.font.setUnderline(m_style.nFontFlags & WxStaticStyle::Underline);
    layout.font.setItalic(m_style.nFontFlags & WxStaticStyle::Italic);

    layout.rect =
        rect().adjusted(m_style.nPadLeft, m_style.nPadTop, -m_style.nPadRight, -m_style.nPadBottom);
    const QString text = m_sPrefix + m_sText;
    const QFontMetrics metrics(layout.font);
    const QRect needed =
        metrics.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft | Qt::AlignTop, text);
    // Only width decides the fit. Text that is too tall still counts as fitting and is clipped
    // when painted.
    layout.bFits = needed.width() <= layout.rect.width();

    int align = Qt::AlignLeft | Qt::AlignTop;
    if (layout.bFits) {
        if (m_style.nAlign == WxStaticStyle::Centered)
            align = Qt::AlignHCenter | Qt::AlignVCenter;
        else if (m_style.nAlign == WxStaticStyle::BottomRight)
            align = Qt::AlignRight | Qt::AlignBottom;
        layout.sText = text;
    } else {
        QStringList lines = text.split(QLatin1Char('\n'));
        for (QString& line : lines)
            line = metrics.elidedText(line, Qt::ElideRight, layout.rect.width());
        layout.sText = lines.join(QLatin1Char('\n'));
    }
    layout.nFlags = align;
    return layout;
}

QSize CWxStatic::sizeHint() const {
    const TextLayout layout = ComputeTextLayout();
    const QRect needed = QFontMetrics(layout.font)
                             .boundingRect(QRect(0, 0, 1 << 20, 1 << 20),
                                           Qt::AlignLeft | Qt::AlignTop, m_sPrefix + m_sText);
    // The hint is the natural text size plus padding. The picture is not counted.
    return QSize(needed.width() + m_style.nPadLeft + m_style.nPadRight,
                 needed.height() + m_style.nPadTop + m_style.nPadBottom);
}

void CWxStatic::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_painter == Painter::ColorFill) {
        painter.fillRect(rect(), m_style.crFill);
        // The colour-fill painter draws neither the picture nor the text.
        return;
    }
    if (m_style.bFill) painter.fillRect(rect(), m_style.crFill);
    if (!m_sPicture.isEmpty()) {
        const QSize size = WxPictureSize(m_sPicture);
        // The picture is centred in the whole widget, ignoring padding. A picture larger than the
        // widget gets negative offsets and is cropped on both sides.
        const QPoint at((width() - size.width()) / 2, (height() - size.height()) / 2);
        WxDrawPicture(painter, m_sPicture, at);
    }
    const TextLayout layout = ComputeTextLayout();
    if (layout.sText.isEmpty()) return;
    painter.setFont(layout.font);
    painter.setPen(m_style.crText);
    // Clipping to the padded rect keeps text, including a too-tall block, out of the padding.
    painter.setClipRect(layout.rect);
    painter.drawText(layout.rect, layout.nFlags, layout.sText);
}

void CWxStatic::mousePressEvent(QMouseEvent* event) {
    CWxListBox* list = m_pDropDown.data();
    if (event->button() == Qt::LeftButton && list) {
        // With a drop-down attached, a left press is given to the list and accepted, so the base
        // handler never sees it.
        list->OwnerClicked();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CWxStatic::mouseReleaseEvent(QMouseEvent* event) {
    // clicked is emitted only if the button is released inside the widget, so dragging off before
    // release cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}
