#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QString>

#include "uikit/wx_menu_base.h"

// One item of a COwnerMenu, drawn from left to right: a colour band, a
// left picture, the text and a right picture, with gaps between them. A
// highlighted item shows the picture's next frame when the strip has one
// (a light variant for the highlight colour); frame -1 shows nothing.
struct COwnerMenuItem {
    QString sText;
    bool bEnabled = true;
    bool bBand = false;
    int nBandWidth = 6;
    QColor crBand = QColor(245, 246, 247);
    bool bLeftPicture = false;
    QString sLeftPicture;  // cut into 16 x 24 frames
    int nLeftFrame = 0;
    bool bRightPicture = false;
    QString sRightPicture;  // cut into 12 x 12 frames
    int nRightFrame = 0;
    int nGapBand = 5;  // after the band
    int nGapLeft = 5;  // after the left picture
    int nGapText = 5;  // after the text
    int nWidth = 110;

    static constexpr int kLeftWidth = 16;
    static constexpr int kLeftHeight = 24;
    static constexpr int kRightSide = 12;

    // The item width plus the widths of the parts switched on.
    int TotalWidth() const;
    // The width the item needs to show its whole text in a font.
    int NeededWidth(const QFont& font) const;

    struct Layout {
        QRect band, left, text, right;
    };
    Layout LayoutIn(const QRect& rect) const;
};

// An owner-drawn pop-up menu in fixed colours whose items carry a colour
// band and pictures (the editor's "more" menu with priorities and checks).
class COwnerMenu : public CWxMenuBase {
    Q_OBJECT
public:
    explicit COwnerMenu(QWidget* parent = nullptr);

    QAction* AddItem(int command, const COwnerMenuItem& item);
    // A sub-menu shown by an item; owned by this menu.
    COwnerMenu* AddSubMenu(const COwnerMenuItem& item);
    void AddSeparator() { addSeparator(); }
    const COwnerMenuItem* ItemOf(const QAction* action) const;

    void PaintItem(QPainter& painter, const QAction* action, const QRect& rect,
                   bool highlighted) const override;
    int ContentWidth() const override;

private:
    QHash<const QAction*, COwnerMenuItem> m_items;
};
