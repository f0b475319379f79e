#pragma once

#include <QMenu>
#include <memory>

#include "uikit/wx_bitmap_button.h"

// A picture button that pops up its attached menu when released: below the
// button, its right part lined up 188 pixels left of the button's right
// edge. Space and a screen reader's press open it too. The menu is used
// once: it is dropped after it closes.
class CMenuButton : public CWxBitmapButton {
    Q_OBJECT
public:
    static constexpr int kPressedFrame = 3;

    explicit CMenuButton(QWidget* parent = nullptr);
    ~CMenuButton() override;

    void SetMenu(std::unique_ptr<QMenu> menu);
    QMenu* Menu() const { return m_pMenu.get(); }
    // Where the menu's top-left corner goes, in global coordinates.
    QPoint MenuPosition() const;

signals:
    // Emitted on release before the menu is looked at, so that the owner
    // can attach (or fill) it at that moment.
    void aboutToPopup();
    void menuClosed(QAction* chosen);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Popup();

    std::unique_ptr<QMenu> m_pMenu;
    bool m_bInMouseRelease = false;
    int m_nSavedFrame = -1;
    bool m_bPressed = false;
};
