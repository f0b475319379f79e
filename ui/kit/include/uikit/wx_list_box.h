#pragma once

#include <QListView>
#include <QPointer>

#include "uikit/wx_clock.h"
#include "uikit/wx_drop.h"

class CWxListModel;
class CWxListDelegate;
class CWxWnd;

// A list of icon-and-text items with hover tracking, used two ways:
//  - as a drop-down in a CWxWnd pop-up attached to an owner (a CWxStatic
//    or CWxEdit): a click on the owner opens or closes it, choosing an item
//    writes the item's text (or the placeholder, for the first item) into
//    the owner;
//  - as a plain list that reports its selection changes.
// As a drop target it forwards a drop over an item to the nearest ancestor
// that takes drops, with the item's index; a drop beside the items is
// refused.
class CWxListBox : public QListView, public CWxDropClient {
    Q_OBJECT
public:
    // The group-by chooser: the pop-up is as high as its items, and
    // selecting an item in code also writes the owner.
    static constexpr int kModeGroupBy = 1;

    explicit CWxListBox(QWidget* parent = nullptr);
    ~CWxListBox() override;

    // A new list inside its own pop-up window; the pop-up is a child of
    // parent (and deleted with it).
    static CWxListBox* CreateDropDown(QWidget* parent);

    CWxListModel* Model() const { return m_pModel; }
    int AddItem(const QString& picture, const QString& text);
    void ResetContent();
    int Count() const;
    QString ItemText(int row) const;

    void SetItemHeight(int height);
    int ItemHeight() const { return m_nItemHeight; }

    // Programmatic selection (-1 for none); it reports nothing, but in the
    // group-by mode it writes the owner.
    void SetCurSel(int row);
    int CurSel() const;

    void SetOwner(QWidget* owner);
    QWidget* Owner() const { return m_pOwner; }
    void SetPlaceholder(const QString& placeholder) { m_sPlaceholder = placeholder; }
    const QString& Placeholder() const { return m_sPlaceholder; }
    void SetMode(int mode) { m_nMode = mode; }
    int Mode() const { return m_nMode; }

    int HoverRow() const { return m_nHoverRow; }

    // Drop-down side.
    CWxWnd* Popup() const;
    // A click on the owner: opens or closes the pop-up, unless the previous
    // toggle was less than 200 ms ago.
    void OwnerClicked();
    void ShowPopup();
    void HidePopup();
    bool IsPopupShown() const;
    // Where the pop-up goes, in global coordinates.
    QRect PopupGeometry() const;
    CWxToggleGuard& ToggleGuard() { return m_toggle; }
    // Chooses an item as a click or Enter does.
    void Choose(int row);

    void RegisterDropTarget();

    Qt::DropAction OnWxDragOver(const CWxDropInfo& info) override;
    bool OnWxDrop(const CWxDropInfo& info) override;
    void OnWxDragLeave() override;

signals:
    // An item was chosen (drop-down lists).
    void itemChosen(int row);
    // The user changed the selection (lists without an owner).
    void curSelChanged(int row);
    void popupShown();
    void popupHidden();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void SetHoverRow(int row);
    void WriteOwner(int row);
    void OnClicked(const QModelIndex& index);
    void OnSelectionChanged(const QItemSelection& selected);
    void OnPopupHidden();
    int ContentHeight() const;

    CWxListModel* m_pModel;
    CWxListDelegate* m_pDelegate;
    QPointer<QWidget> m_pOwner;
    QString m_sPlaceholder;
    int m_nMode = 0;
    int m_nItemHeight = 22;
    int m_nHoverRow = -1;
    // Set while the list changes its own selection (program, pointer,
    // keys), which report through their own paths.
    int m_nOwnSelection = 0;
    CWxToggleGuard m_toggle;
    CWxDropTarget* m_pDropTarget = nullptr;
};
