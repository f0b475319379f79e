#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <array>

#include "uikit/wx_pictures.h"

class QFont;
class QPainter;

// The drawn caption of a kit dialog: the top 28 pixels of its client area
// with the title text and up to four buttons placed from the right edge
// (close, maximise, minimise, settings).
class CWxTitleBar {
public:
    enum Button { None = -1, Close = 0, Maximize, Minimize, Settings };
    static constexpr int kButtonCount = 4;

    enum Flag : unsigned {
        FlagClose = 0x1,
        FlagMaximize = 0x2,
        FlagMinimize = 0x4,
        FlagSettings = 0x8,
        FlagAll = 0xF,
    };

    static constexpr int kHeight = 28;

    CWxTitleBar();

    void SetText(const QString& text) { m_sText = text; }
    const QString& Text() const { return m_sText; }
    void SetTextHeight(int height) { m_nTextHeight = height; }
    int TextHeight() const { return m_nTextHeight; }
    void SetTextWeight(int weight) { m_nTextWeight = weight; }
    int TextWeight() const { return m_nTextWeight; }
    void SetTextColor(const QColor& color) { m_crText = color; }

    // Which buttons take part; all of them by default. Dialogs keep only
    // the close button.
    void SetFlags(unsigned flags);
    unsigned Flags() const { return m_nFlags; }
    bool HasButton(Button button) const;

    void SetMaximized(bool maximized) { m_bMaximized = maximized; }
    bool IsMaximized() const { return m_bMaximized; }

    // Places the buttons for a client area of this width.
    void Layout(int clientWidth);
    // Empty for a button that does not take part.
    QRect ButtonRect(Button button) const;
    Button ButtonAt(const QPoint& pt) const;
    QRect BarRect() const { return QRect(0, 0, m_nWidth, kHeight); }
    // Inside the bar and not on a button: the window is dragged from here.
    bool IsCaption(const QPoint& pt) const;

    // Returns true when the hovered button changed.
    bool SetHovered(Button button);
    Button Hovered() const { return m_hovered; }
    // The frame a button shows now.
    int ButtonFrame(Button button) const;

    void Paint(QPainter& painter, const QFont& windowFont) const;

private:
    QString m_sText;
    int m_nTextHeight = 18;
    int m_nTextWeight = 500;
    QColor m_crText = QColor(43, 47, 51);
    unsigned m_nFlags = FlagAll;
    bool m_bMaximized = false;
    int m_nWidth = 0;
    Button m_hovered = None;
    std::array<QRect, kButtonCount> m_rects;
    std::array<WxPictureStrip, kButtonCount> m_pictures;
    WxPictureStrip m_closeSmall;
};
