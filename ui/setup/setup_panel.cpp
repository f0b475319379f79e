/*
 * Gives every settings page its shared look and the helpers that place its controls. Each Add
 * method creates a control on the panel, styles it, and sets its geometry through Grown, which
 * keeps the given rect unless the text needs more room. paintEvent fills the background and, while
 * m_bEdgeLine is set, draws the white line at x 0.
 */
#include "setup/setup_panel.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QPainter>
#include <QRadioButton>

#include "reminder/dialog_parts.h"
#include "uikit/wx_static.h"

namespace {

constexpr int kTextHeight = 12;

// Check boxes and radio buttons get the same 12-pixel medium font; both WindowText and ButtonText
// take the panel colour so the label is coloured whichever role the style paints it with.
void StyleChoice(QAbstractButton* button) {
    QFont font = button->font();
    font.setPixelSize(kTextHeight);
    font.setWeight(QFont::Medium);
    button->setFont(font);
    QPalette palette = button->palette();
    palette.setColor(QPalette::WindowText, CSetupPanel::TextColor());
    palette.setColor(QPalette::ButtonText, CSetupPanel::TextColor());
    button->setPalette(palette);
}

// The place a control takes: the given one, grown about its middle where
// its text needs more (Chinese text is taller than the rows were made for),
// and wider where the text is longer.
QRect Grown(const QRect& rect, const QSize& needed, int panelWidth) {
    const int h = std::max(rect.height(), needed.height());
    // Width is capped 4 pixels short of the panel's right edge: a rect at left 28 on a 320-wide
    // panel can grow to at most 288.
    const int w = std::min(std::max(rect.width(), needed.width()), panelWidth - rect.left() - 4);
    // Height grows evenly about the old middle: a 14-high rect at top 46 (centre 52) that needs 18
    // becomes top 52 - 8 = 44, height 18.
    return QRect(rect.left(), rect.center().y() - (h - 1) / 2, w, h);
}

QRect ChoiceRect(const QAbstractButton* button, const QRect& rect, int panelWidth) {
    // Width comes from the control's size hint, which includes its indicator; height from the text
    // alone plus 2.
    const QSize text(button->sizeHint().width(),
                     TextSize(button->font(), button->text()).height() + 2);
    return Grown(rect, text, panelWidth);
}

}  // namespace

CSetupPanel::CSetupPanel(QWidget* parent) : QWidget(parent) {
    resize(kWidth, kHeight);
}

void CSetupPanel::SetEdgeLine(bool shown) {
    m_bEdgeLine = shown;
    update();
}

CWxStatic* CSetupPanel::AddHeading(const QString& text, const QRect& rect) {
    CWxStatic* heading = MakeStatic(this, text, kTextHeight, 400, HeadingColor());
    heading->setGeometry(Grown(rect, TextSize(StaticFont(*heading), text), width()));
    return heading;
}

CWxStatic* CSetupPanel::AddLabel(const QString& text, const QRect& rect) {
    CWxStatic* label = MakeStatic(this, text, kTextHeight, 400, TextColor());
    label->setGeometry(Grown(rect, TextSize(StaticFont(*label), text), width()));
    return label;
}

QCheckBox* CSetupPanel::AddCheckBox(const QString& text, const QRect& rect) {
    auto* box = new QCheckBox(text, this);
    StyleChoice(box);
    // Choices cap their width against kWidth, while headings and labels use the panel's current
    // width().
    box->setGeometry(ChoiceRect(box, rect, kWidth));
    return box;
}

QRadioButton* CSetupPanel::AddRadio(const QString& text, const QRect& rect) {
    auto* radio = new QRadioButton(text, this);
    StyleChoice(radio);
    radio->setGeometry(ChoiceRect(radio, rect, kWidth));
    return radio;
}

void CSetupPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Background());
    // The edge line is on by default; SetEdgeLine repaints when it changes.
    if (m_bEdgeLine) {
        painter.setPen(Qt::white);
        painter.drawLine(0, 0, 0, height() - 1);
    }
}
