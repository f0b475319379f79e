/*
 * Lays out, paints and handles keys for the shared prompt dialog. Arrange does the central work.
 * It widens the window to fit the visible buttons and wraps the message to the room beside the
 * icon. It then fixes the window size, places the buttons from the right, lets a subclass place
 * its own controls through PlaceExtra and chains the tab order. Arrange stores m_nMessageTop and
 * m_nMessageHeight, and ExtraRect and paintEvent read both, so those results only make sense after
 * the first Arrange. SetMessage and SetIcon re-arrange on their own, but SetExtraHeight does not.
 */
#include "reminder/prompt_dlg.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

#include "reminder/dialog_parts.h"
#include "uikit/wx_bitmap_button.h"
#include "uikit/wx_pictures.h"
#include "uikit/wx_static.h"

namespace {

constexpr int kSideMargin = 20;
constexpr int kMessageGap = 16;
constexpr int kButtonFromBottom = 24;
constexpr int kButtonRightMargin = 10;
constexpr int kButtonGap = 10;
// Lowest message band with no icon; with an icon, the band is at least the icon's height.
constexpr int kMinimumMessageHeight = 36;
constexpr int kIconSize = 32;
constexpr int kIconGap = 12;

}  // namespace

CPromptDlg::CPromptDlg(QWidget* parent) : CWxDialog(parent) {
    SetTitleButtons(CWxTitleBar::FlagClose);
    // The static starts empty; Arrange fills it with the wrapped form of m_sMessage.
    m_pMessage = MakeStatic(this, QString(), 13, 400, QColor(95, 94, 92));
    WxStaticStyle style = m_pMessage->Style();
    style.nAlign = WxStaticStyle::Centered;
    m_pMessage->SetStyle(style);
}

void CPromptDlg::SetMessage(const QString& text) {
    m_sMessage = text;
    m_pMessage->setAccessibleName(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    // Re-lays out only once the dialog has a positive width, keeping that width.
    if (width() > 0) Arrange(width());
}

void CPromptDlg::SetIcon(const QIcon& icon) {
    m_icon = icon;
    if (width() > 0) Arrange(width());
}

CWxBitmapButton* CPromptDlg::AddButton(int id, const QString& text, int minimumWidth) {
    CWxBitmapButton* button = MakeDialogButton(this, text, minimumWidth);
    // Each button captures its own id and ends the dialog through the virtual OnButton.
    connect(button, &QAbstractButton::clicked, this, [this, id] { OnButton(id); });
    m_buttons.push_back({id, button});
    return button;
}

CWxBitmapButton* CPromptDlg::Button(int id) const {
    // If ids repeat, the first button added wins; returns null when no button has the id.
    for (const Entry& entry : m_buttons)
        if (entry.nId == id) return entry.pButton;
    return nullptr;
}

void CPromptDlg::HideButton(int id) {
    // Hidden entries are skipped by the width sum, placement, tab order, default focus and Enter.
    for (Entry& entry : m_buttons) {
        if (entry.nId != id) continue;
        entry.bHidden = true;
        entry.pButton->hide();
    }
}

void CPromptDlg::SetExtraHeight(int height) {
    // Takes effect only at the next Arrange.
    m_nExtraHeight = height;
}

QRect CPromptDlg::ExtraRect() const {
    // The room starts half a gap below the message band, and its height is exactly the requested
    // extra height.
    return QRect(kSideMargin, m_nMessageTop + m_nMessageHeight + kMessageGap / 2,
                 width() - 2 * kSideMargin, m_nExtraHeight);
}

void CPromptDlg::Arrange(int width) {
    // Never narrower than its buttons.
    int buttons = kButtonRightMargin;
    // Example: visible buttons 56 and 110 wide give 10 + 66 + 120 = 196, so the window is at least
    // 206 wide.
    for (const Entry& entry : m_buttons)
        if (!entry.bHidden) buttons += entry.pButton->width() + kButtonGap;
    width = std::max(width, buttons + kButtonRightMargin);
    const QFont font = StaticFont(*m_pMessage);
    const int iconRoom = m_icon.isNull() ? 0 : kIconSize + kIconGap;
    const int textWidth = width - 2 * kSideMargin - iconRoom;
    const QString wrapped = WrapText(m_sMessage, font, textWidth);
    m_pMessage->SetText(wrapped);
    const QFontMetrics metrics(font);
    // The text is measured without Qt's own wrapping, so its height follows the line breaks that
    // WrapText inserted.
    const int textHeight =
        metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::AlignHCenter | Qt::AlignTop, wrapped)
            .height();
    m_nMessageTop = CWxTitleBar::kHeight + kMessageGap;
    // Adds 4 pixels of slack; one 17-pixel line with no icon gives max(36, 21) = 36.
    m_nMessageHeight =
        std::max(m_icon.isNull() ? kMinimumMessageHeight : kIconSize, textHeight + 4);
    // The spacer of half a gap is added only when extra room was requested, matching ExtraRect's
    // offset.
    const int extra = m_nExtraHeight > 0 ? m_nExtraHeight + kMessageGap / 2 : 0;
    const int height = m_nMessageTop + m_nMessageHeight + extra + kMessageGap + kBarHeight;
    setFixedSize(width, height);
    m_pMessage->setGeometry(kSideMargin + iconRoom, m_nMessageTop, textWidth, m_nMessageHeight);

    int right = width - kButtonRightMargin;
    for (const Entry& entry : m_buttons) {
        if (entry.bHidden) continue;
        const int w = entry.pButton->width();
        // The first button added ends up right-most; every button's top sits 24 pixels above the
        // bottom, inside the bottom strip.
        entry.pButton->move(right - w, height - kButtonFromBottom);
        right -= w + kButtonGap;
    }
    // Tab goes from the right-most button leftwards, as the eye reads them.
    PlaceExtra(ExtraRect());
    CWxBitmapButton* previous = nullptr;
    for (const Entry& entry : m_buttons) {
        if (entry.bHidden) continue;
        if (previous) setTabOrder(previous, entry.pButton);
        previous = entry.pButton;
    }
}

void CPromptDlg::reject() {
    // Escape and the close button both end here, so exec() returns the escape result rather than
    // QDialog::Rejected.
    done(m_nEscapeResult);
}

void CPromptDlg::OnButton(int id) {
    // Subclasses override this to act on a button without closing the dialog.
    done(id);
}

void CPromptDlg::PlaceExtra(const QRect&) {}

void CPromptDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The title bar and frame are painted last so they lie over the background and strip.
    painter.fillRect(QRect(0, CWxTitleBar::kHeight, width(), height() - CWxTitleBar::kHeight),
                     Background());
    WxDrawStretched(painter, QStringLiteral("dialog-bottom"),
                    QRect(0, height() - kBarHeight, width(), kBarHeight));
    if (!m_icon.isNull()) {
        // The icon is centred vertically in the message band, in the iconRoom that Arrange left
        // before the text.
        const int top = m_nMessageTop + (m_nMessageHeight - kIconSize) / 2;
        m_icon.paint(&painter, QRect(kSideMargin, top, kIconSize, kIconSize));
    }
    PaintTitleBar(painter);
    PaintFrame(painter);
}

void CPromptDlg::showEvent(QShowEvent* event) {
    CWxDialog::showEvent(event);
    // Focus goes to the default button after the base show; if no visible button has the default
    // id, focus is left where it was.
    for (const Entry& entry : m_buttons)
        if (entry.nId == m_nDefaultId && !entry.bHidden) entry.pButton->setFocus();
}

void CPromptDlg::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad modifier is masked out so the keypad's Enter counts; Enter with any other
    // modifier goes to CWxDialog.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == 0) {
        for (const Entry& entry : m_buttons) {
            // The focused visible button takes precedence over the default button.
            if (focusWidget() == entry.pButton && !entry.bHidden) {
                entry.pButton->click();
                return;
            }
        }
        for (const Entry& entry : m_buttons) {
            if (entry.nId == m_nDefaultId && !entry.bHidden) {
                entry.pButton->click();
                return;
            }
        }
    }
    // Other keys, and Enter with no button to press, are handled by CWxDialog.
    CWxDialog::keyPressEvent(event);
}
