#pragma once

#include <QWidget>
#include <memory>

class CAutoShowTransV2;
class CDateButton;
class CWxDialog;
class CWxEdit;
class CWxListBox;
class CWxStatic;
class CWxTip;
class QMenu;

// Drop-down lists, menus, the tooltip, the calendar and the dimming
// overlay; each can also be opened from the command line for screenshots.
class PopupsPage : public QWidget {
    Q_OBJECT
public:
    PopupsPage();
    ~PopupsPage() override;

    // "groupby", "dropdown", "menu", "context-menu", "tip", "calendar",
    // "dialog"; false for an unknown name.
    bool Show(const QString& what);

private:
    void ShowOwnerMenu(bool popupOnly);
    void ShowContextMenu(bool popupOnly);
    void ShowTip();
    void ShowDimmedDialog(bool modal);

    CWxStatic* m_pGroupBy;
    CWxListBox* m_pGroupByList;
    CWxEdit* m_pContext;
    CWxListBox* m_pContextList;
    CWxListBox* m_pBoxes;
    CDateButton* m_pDate;
    QWidget* m_pTipArea;
    CWxTip* m_pTip;
    QWidget* m_pMenuAnchor;
    QMenu* m_pOpenMenu = nullptr;
    std::unique_ptr<CAutoShowTransV2> m_pDim;
    CWxDialog* m_pDialog = nullptr;
};
