/*
 * Lays out, hit-tests and paints a custom window title bar with close, maximize, minimize and
 * settings buttons, each drawn from a picture strip of state frames. Layout must run with the
 * client width before ButtonRect, ButtonAt or IsCaption are meaningful. SetFlags re-runs it with
 * the stored width. Buttons are placed right to left in Button index order, and the title text is
 * elided into the space left of the leftmost button.
 */
#include "uikit/wx_title_bar.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace {

constexpr int kRightGap = 5;
constexpr int kButtonTop = 1;
constexpr int kTextLeft = 10;

struct ButtonLook {
    CWxTitleBar::Flag flag;
    int nWidth;
};

// The table is indexed by Button value, so its order must match the Button enum and the m_pictures
// order in the constructor.
constexpr std::array<ButtonLook, CWxTitleBar::kButtonCount> kLooks = {{
    {CWxTitleBar::FlagClose, 38},
    {CWxTitleBar::FlagMaximize, 29},
    {CWxTitleBar::FlagMinimize, 29},
    {CWxTitleBar::FlagSettings, 30},
}};

}  // namespace

CWxTitleBar::CWxTitleBar()
    : m_pictures{WxPictureStrip(QStringLiteral("titlebar-close"), 38, 21),
                 WxPictureStrip(QStringLiteral("titlebar-maximize"), 29, 21),
                 WxPictureStrip(QStringLiteral("titlebar-minimize"), 29, 21),
                 WxPictureStrip(QStringLiteral("titlebar-settings"), 30, 21)},
      m_closeSmall(QStringLiteral("titlebar-close-small"), 38, 17) {}

void CWxTitleBar::SetFlags(unsigned flags) {
    m_nFlags = flags;
    Layout(m_nWidth);
}

bool CWxTitleBar::HasButton(Button button) const {
    // kLooks is indexed directly, so any button other than None must be below kButtonCount.
    return button != None && (m_nFlags & kLooks[size_t(button)].flag) != 0;
}

void CWxTitleBar::Layout(int clientWidth) {
    m_nWidth = clientWidth;
    // The close button is lower when it stands alone.
    const bool bTall = HasButton(Maximize) || HasButton(Minimize);
    int x = clientWidth - kRightGap;
    for (int i = 0; i < kButtonCount; ++i) {
        const auto button = Button(i);
        if (!HasButton(button)) {
            m_rects[size_t(i)] = QRect();
            continue;
        }
        const int w = kLooks[size_t(i)].nWidth;
        // For example, with a client width of 400 and all buttons shown, x starts at 395. Close
        // takes 357–394, Maximize 328–356, Minimize 299–327 and Settings 269–298.
        const int h = (button == Close && !bTall) ? 17 : 21;
        x -= w;
        m_rects[size_t(i)] = QRect(x, kButtonTop, w, h);
    }
}

QRect CWxTitleBar::ButtonRect(Button button) const {
    return button == None ? QRect() : m_rects[size_t(button)];
}

CWxTitleBar::Button CWxTitleBar::ButtonAt(const QPoint& pt) const {
    for (int i = 0; i < kButtonCount; ++i) {
        if (m_rects[size_t(i)].contains(pt)) return Button(i);
    }
    return None;
}

bool CWxTitleBar::IsCaption(const QPoint& pt) const {
    return BarRect().contains(pt) && ButtonAt(pt) == None;
}

bool CWxTitleBar::SetHovered(Button button) {
    // The return value says whether the hover state changed, so the caller can repaint only when
    // needed.
    if (button == m_hovered) return false;
    m_hovered = button;
    return true;
}

int CWxTitleBar::ButtonFrame(Button button) const {
    const int hover = (button == m_hovered) ? 1 : 0;
    // The state frames are 0 for normal and 1 for hover. A maximized window's maximize button uses
    // frames 2 and 3.
    if (button == Maximize && m_bMaximized) return 2 + hover;
    return hover;
}

void CWxTitleBar::Paint(QPainter& painter, const QFont& windowFont) const {
    const QRect bar = BarRect();
    WxDrawStretched(painter, QStringLiteral("titlebar-background"), bar);

    int textRight = bar.right() - kRightGap;
    for (int i = 0; i < kButtonCount; ++i) {
        const QRect& rect = m_rects[size_t(i)];
        if (rect.isNull()) continue;
        // A 17-pixel close rect is the one Layout gives when it stands alone, so its shorter
        // picture strip is chosen.
        const bool bSmallClose = Button(i) == Close && rect.height() == 17;
        const WxPictureStrip& picture = bSmallClose ? m_closeSmall : m_pictures[size_t(i)];
        picture.DrawFrame(painter, rect.topLeft(), ButtonFrame(Button(i)));
        // The text stops 4 pixels before the leftmost visible button.
        textRight = std::min(textRight, rect.left() - 4);
    }

    if (m_sText.isEmpty()) return;
    QFont font = windowFont;
    if (m_nTextHeight > 0) font.setPixelSize(m_nTextHeight);
    if (m_nTextWeight > 0) font.setWeight(QFont::Weight(m_nTextWeight));
    painter.setFont(font);
    painter.setPen(m_crText);
    // The width is clamped at zero, so a very narrow bar elides the title to nothing instead of
    // giving a negative rect.
    const QRect textRect(kTextLeft, 0, std::max(0, textRight - kTextLeft), kHeight);
    const QString text = QFontMetrics(font).elidedText(m_sText, Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}
