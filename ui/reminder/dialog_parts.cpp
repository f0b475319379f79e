/*
 * Shared pieces of the kit dialogs: buttons whose face width snaps to one of three sizes, styled
 * statics, text measuring and wrapping, and keyboard-focus highlighting. DialogButtonWidth
 * measures text in ButtonFont(nullptr), and MakeDialogButton turns that width into a face name
 * through FaceFor. For that reason the widths 56, 110 and 200 used here must stay in step with
 * FaceFor's thresholds. Focus highlighting works through event filters parented to the widget they
 * watch, so each filter is destroyed along with its widget.
 */
#include "reminder/dialog_parts.h"

#include <QEvent>
#include <QFontMetrics>
#include <QStringList>
#include <QTextLayout>

#include "uikit/button_html_link.h"
#include "uikit/wx_bitmap_button.h"
#include "uikit/wx_static.h"

namespace {

// Pixel height of button text; MakeDialogButton passes the same value to SetTextFont, so the width
// is measured at the height the text is drawn at.
constexpr int kButtonTextHeight = 12;
// Room left and right of a button's text, inside the face's rounded edge.
constexpr int kButtonPadding = 8;

// Without a parent, as DialogButtonWidth calls it, this starts from a default QFont.
QFont ButtonFont(const QWidget* parent) {
    QFont font = parent ? parent->font() : QFont();
    font.setPixelSize(kButtonTextHeight);
    font.setWeight(QFont::Normal);
    return font;
}

// Maps the widths DialogButtonWidth returns to face names: 56 gives "dialog-button", 110 the wide
// face and 200 the long one.
const char* FaceFor(int width) {
    if (width <= 56) return "dialog-button";
    if (width <= 110) return "dialog-button-wide";
    return "dialog-button-long";
}

// Marks a kit button while it has the focus.
class FocusMarker : public QObject {
public:
    explicit FocusMarker(CWxBitmapButton* button) : QObject(button), m_pButton(button) {}

protected:
    // Returns false so the focus event still reaches the button; the filter only watches. The
    // watched object is ignored because the filter is installed on m_pButton alone.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) m_pButton->SetMarked(true);
        if (event->type() == QEvent::FocusOut) m_pButton->SetMarked(false);
        return false;
    }

private:
    CWxBitmapButton* m_pButton;
};

class LinkFocusMarker : public QObject {
public:
    LinkFocusMarker(CButtonHtmlLinkCtrl* link, const QColor& normal)
        : QObject(link), m_pLink(link), m_crNormal(normal) {}

protected:
    // Same pattern as FocusMarker, except that it changes the link's text colour and restores the
    // colour it was given when focus leaves.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) m_pLink->SetTextColor(kFocusColor);
        if (event->type() == QEvent::FocusOut) m_pLink->SetTextColor(m_crNormal);
        return false;
    }

private:
    static constexpr QColor kFocusColor = QColor(16, 129, 240);
    CButtonHtmlLinkCtrl* m_pLink;
    QColor m_crNormal;
};

}  // namespace

// Picks the smallest step that covers both the minimum and the text. For example, text 70 pixels
// wide needs 78; with a minimum of 56, the 56 step is too small, so 110 is returned. Text needing
// more than 200, or a minimum above 200, still gets 200.
int DialogButtonWidth(const QString& text, int minimumWidth) {
    const int needed = QFontMetrics(ButtonFont(nullptr)).horizontalAdvance(text) + kButtonPadding;
    for (int width : {56, 110, 200})
        if (width >= minimumWidth && width >= needed) return width;
    return 200;
}

CWxBitmapButton* MakeDialogButton(QWidget* parent, const QString& text, int minimumWidth) {
    auto* button = new CWxBitmapButton(parent);
    const int width = DialogButtonWidth(text, minimumWidth);
    // The face is always 21 pixels high; only its width varies.
    button->SetFace(QString::fromLatin1(FaceFor(width)), width, 21);
    button->SizeToFace();
    button->setText(text);
    button->SetCentered(true);
    button->SetTextFont(kButtonTextHeight, false);
    button->SetTextColors(QColor(90, 93, 95), QColor(16, 129, 240));
    button->setAccessibleName(text);
    ShowFocusAsHighlight(button);
    return button;
}

CWxStatic* MakeStatic(QWidget* parent, const QString& text, int height, int weight,
                      const QColor& color) {
    auto* label = new CWxStatic(parent);
    WxStaticStyle style;
    style.nHeight = height;
    style.nWeight = weight;
    style.crText = color;
    label->SetStyle(style);
    label->SetText(text);
    // Line breaks become spaces so the accessible name reads as a single line.
    label->setAccessibleName(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    return label;
}

QFont StaticFont(const CWxStatic& text) {
    return text.ComputeTextLayout().font;
}

QSize TextSize(const QFont& font, const QString& text) {
    // The huge rectangle and the absence of a wrap flag mean the size follows only the line breaks
    // already present in the text.
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft | Qt::AlignTop, text)
        .size();
}

QString WrapText(const QString& text, const QFont& font, int width) {
    QStringList out;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        // Empty paragraphs are kept as empty lines, so blank lines survive the split and rejoin.
        if (paragraph.isEmpty()) {
            out << QString();
            continue;
        }
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // Each line is trimmed so the spaces at a break do not show at either end of a line.
            out << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    return out.join(QLatin1Char('\n'));
}

void ShowFocusAsHighlight(CWxBitmapButton* button) {
    button->installEventFilter(new FocusMarker(button));
}

void ShowFocusAsHighlight(CButtonHtmlLinkCtrl* link, const QColor& normal) {
    // The normal colour is set now because the filter only changes the colour on focus events.
    link->SetTextColor(normal);
    link->installEventFilter(new LinkFocusMarker(link, normal));
}
