#pragma once

#include <QHash>
#include <QString>

#include "uikit/wx_menu_base.h"

// An icon item of a CWxMenu: a 16 x 16 picture frame before the text.
struct CWxMenuItem {
    QString sPicture;
    int nFrame = 0;
    QString sText;
};

// A text item of a CWxMenu.
struct CWxMenuText {
    QString sText;
};

// An owner-drawn pop-up menu with icon items and text items, in the
// system's text colours; a checked item shows a tick in the icon column.
class CWxMenu : public CWxMenuBase {
    Q_OBJECT
public:
    static constexpr int kIconColumn = 26;

    explicit CWxMenu(QWidget* parent = nullptr);

    QAction* AddItem(int command, const CWxMenuItem& item);
    QAction* AddItem(int command, const CWxMenuText& item);
    // A sub-menu shown by a text item; owned by this menu.
    CWxMenu* AddSubMenu(const QString& text);
    void AddSeparator() { addSeparator(); }

    void PaintItem(QPainter& painter, const QAction* action, const QRect& rect,
                   bool highlighted) const override;
    int ContentWidth() const override;

private:
    struct Entry {
        QString sPicture;
        int nFrame = 0;
    };
    QHash<const QAction*, Entry> m_icons;
};
