/*
 * List view of picture-and-text items that works alone or as a drop-down inside a CWxWnd popup
 * tied to an owner edit or static. Items live in a CWxListModel and are drawn by CWxListDelegate,
 * which reads the hover row kept here. Clicks, Enter and outside selection changes choose a row:
 * in a popup that writes the owner, hides the popup and emits itemChosen, otherwise curSelChanged
 * is emitted. m_nOwnSelection marks selection changes made by the code itself, and a toggle guard
 * stops an owner click from reopening a popup just hidden.
 */
#include "uikit/wx_list_box.h"

#include <QKeyEvent>
#include <QScopeGuard>
#include <QScrollBar>

#include "uikit/popup_state.h"
#include "uikit/wx_colors.h"
#include "uikit/wx_edit.h"
#include "uikit/wx_list_model.h"
#include "uikit/wx_static.h"
#include "uikit/wx_wnd.h"
#include "wx_list_delegate.h"

CWxListBox::CWxListBox(QWidget* parent)
    : QListView(parent), m_pModel(new CWxListModel(this)), m_pDelegate(new CWxListDelegate(this)) {
    setModel(m_pModel);
    setItemDelegate(m_pDelegate);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMouseTracking(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, WxColor::ListItem());
    setPalette(pal);
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: #e3eaf2; width: 8px; margin: 0; }"
        "QScrollBar::handle:vertical { background: #b1bfcd; border-radius: 3px;"
        " min-height: 20px; margin: 1px; }"
        "QScrollBar::handle:vertical:hover { background: #8fa2b6; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    connect(this, &QAbstractItemView::clicked, this, &CWxListBox::OnClicked);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CWxListBox::OnSelectionChanged);
}

CWxListBox::~CWxListBox() {
    // Clears the global popup flag if the list goes while its popup is still showing, so it is not
    // left set.
    if (IsPopupShown()) g_bPopupActive = 0;
}

CWxListBox* CWxListBox::CreateDropDown(QWidget* parent) {
    auto* popup = new CWxWnd(parent);
    // The list is a child of the popup; Popup() finds it through parentWidget, which is how the
    // methods tell drop-down mode apart.
    auto* list = new CWxListBox(popup);
    connect(popup, &CWxWnd::hidden, list, &CWxListBox::OnPopupHidden);
    return list;
}

int CWxListBox::AddItem(const QString& picture, const QString& text) {
    return m_pModel->AddItem(picture, text);
}

void CWxListBox::ResetContent() {
    // Drops the hover row so the delegate highlights no row of the old content.
    m_nHoverRow = -1;
    m_pModel->Clear();
}

int CWxListBox::Count() const {
    return m_pModel->Count();
}

QString CWxListBox::ItemText(int row) const {
    if (row < 0 || row >= Count()) return {};
    return m_pModel->ItemAt(row).sText;
}

void CWxListBox::SetItemHeight(int height) {
    m_nItemHeight = height;
    doItemsLayout();
}

void CWxListBox::SetCurSel(int row) {
    ++m_nOwnSelection;
    // Selection signals raised inside this call are not taken as a user choice.
    const auto done = qScopeGuard([this] { --m_nOwnSelection; });
    if (row < 0 || row >= Count()) {
        clearSelection();
        setCurrentIndex(QModelIndex());
        return;
    }
    const QModelIndex index = m_pModel->index(row);
    setCurrentIndex(index);
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    // In group-by mode the owner follows each programmatic selection; other modes write it only in
    // Choose.
    if (m_nMode == kModeGroupBy) WriteOwner(row);
}

int CWxListBox::CurSel() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void CWxListBox::SetOwner(QWidget* owner) {
    m_pOwner = owner;
    if (CWxWnd* popup = Popup()) popup->SetOwnerWidget(owner, [this] { OwnerClicked(); });
}

CWxWnd* CWxListBox::Popup() const {
    return qobject_cast<CWxWnd*>(parentWidget());
}

void CWxListBox::OwnerClicked() {
    // The guard drops a click that comes too soon after the last toggle or hide, such as the owner
    // click whose focus change just closed the popup.
    if (!Popup() || !m_toggle.TryToggle()) return;
    if (IsPopupShown())
        HidePopup();
    else
        ShowPopup();
}

int CWxListBox::ContentHeight() const {
    int height = 0;
    for (int row = 0; row < Count(); ++row) height += sizeHintForRow(row);
    return height;
}

QRect CWxListBox::PopupGeometry() const {
    QPoint topLeft;
    if (const QWidget* owner = m_pOwner.data()) {
        const QPoint ownerTopLeft = owner->mapToGlobal(QPoint(0, 0));
        // Placed in global coordinates one pixel under the owner's bottom edge; without an owner
        // it sits at (0,0).
        topLeft = QPoint(ownerTopLeft.x(), ownerTopLeft.y() + owner->height() + 1);
    }
    // Group-by mode sizes to all rows; the added 2 and 3 pixels leave room around the list placed
    // at (1,1).
    const int listHeight = m_nMode == kModeGroupBy ? ContentHeight() : height();
    return QRect(topLeft, QSize(width() + 2, listHeight + 3));
}

void CWxListBox::ShowPopup() {
    CWxWnd* popup = Popup();
    if (!popup) return;
    const QRect geometry = PopupGeometry();
    // Brings the list back to content height so it fills the popup inside that margin.
    if (m_nMode == kModeGroupBy) resize(width(), geometry.height() - 3);
    move(1, 1);
    popup->setGeometry(geometry);
    popup->show();
    popup->raise();
    setFocus(Qt::PopupFocusReason);
    if (currentIndex().isValid()) scrollTo(currentIndex());
    g_bPopupActive = 1;
    emit popupShown();
}

void CWxListBox::HidePopup() {
    if (CWxWnd* popup = Popup(); popup && popup->isVisible()) popup->hide();
}

void CWxListBox::OnPopupHidden() {
    g_bPopupActive = 0;
    // Records the hide time so the owner click that caused it cannot reopen the popup at once.
    m_toggle.Mark();
    SetHoverRow(-1);
    emit popupHidden();
}

bool CWxListBox::IsPopupShown() const {
    CWxWnd* popup = Popup();
    return popup && popup->isVisible();
}

void CWxListBox::WriteOwner(int row) {
    QWidget* owner = m_pOwner.data();
    if (!owner || row < 0 || row >= Count()) return;
    // With a placeholder set, row 0 stands for it, and the owner shows the placeholder in
    // placeholder colour instead of the item text.
    const bool bPlaceholder = !m_sPlaceholder.isEmpty() && row == 0;
    const QString text = bPlaceholder ? m_sPlaceholder : ItemText(row);
    if (auto* edit = qobject_cast<CWxEdit*>(owner)) {
        if (bPlaceholder) {
            if (edit->Placeholder() != m_sPlaceholder) edit->SetPlaceholder(m_sPlaceholder);
            edit->setText(text);
            edit->SetPlaceholderColor(WxColor::Placeholder());
        } else {
            edit->setText(text);
            edit->SetTextColor(WxColor::ChosenText());
        }
    } else if (auto* label = qobject_cast<CWxStatic*>(owner)) {
        label->SetText(text);
    }
}

void CWxListBox::Choose(int row) {
    if (row < 0 || row >= Count()) return;
    SetCurSel(row);
    // Group-by mode already wrote the owner inside SetCurSel.
    if (m_nMode != kModeGroupBy) WriteOwner(row);
    HidePopup();
    emit itemChosen(row);
}

void CWxListBox::OnClicked(const QModelIndex& index) {
    if (!index.isValid()) return;
    if (Popup())
        Choose(index.row());
    else
        emit curSelChanged(index.row());
}

void CWxListBox::OnSelectionChanged(const QItemSelection& selected) {
    // A selection made from outside (a screen reader's select action)
    // counts as the user's choice.
    if (m_nOwnSelection > 0 || selected.indexes().isEmpty()) return;
    const int row = selected.indexes().first().row();
    if (Popup())
        Choose(row);
    else
        emit curSelChanged(row);
}

void CWxListBox::mousePressEvent(QMouseEvent* event) {
    // A press's own selection change is ignored here; the choice comes from clicked, which fires
    // on release.
    ++m_nOwnSelection;
    const auto done = qScopeGuard([this] { --m_nOwnSelection; });
    QListView::mousePressEvent(event);
}

void CWxListBox::keyPressEvent(QKeyEvent* event) {
    ++m_nOwnSelection;
    const auto done = qScopeGuard([this] { --m_nOwnSelection; });
    const bool bEnter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (bEnter && Popup()) {
        // In a popup, Enter chooses the current row and is not passed on.
        if (currentIndex().isValid()) Choose(currentIndex().row());
        event->accept();
        return;
    }
    const int before = currentIndex().row();
    QListView::keyPressEvent(event);
    const int after = currentIndex().row();
    // Standalone lists report keyboard moves by comparing the current row before and after.
    if (!Popup() && after != before && after >= 0) emit curSelChanged(after);
}

void CWxListBox::SetHoverRow(int row) {
    if (row == m_nHoverRow) return;
    const int before = m_nHoverRow;
    m_nHoverRow = row;
    // Repaints only the rows left and entered, skipping out-of-range values such as -1.
    if (before >= 0 && before < Count()) update(m_pModel->index(before));
    if (row >= 0 && row < Count()) update(m_pModel->index(row));
}

void CWxListBox::mouseMoveEvent(QMouseEvent* event) {
    SetHoverRow(indexAt(event->position().toPoint()).row());
    QListView::mouseMoveEvent(event);
}

bool CWxListBox::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave) SetHoverRow(-1);
    return QListView::viewportEvent(event);
}

void CWxListBox::focusOutEvent(QFocusEvent* event) {
    QListView::focusOutEvent(event);
    // Losing focus to anything but a popup closes the drop-down.
    if (event->reason() != Qt::PopupFocusReason && IsPopupShown()) HidePopup();
}

void CWxListBox::RegisterDropTarget() {
    if (!m_pDropTarget) m_pDropTarget = new CWxDropTarget(viewport(), this);
}

Qt::DropAction CWxListBox::OnWxDragOver(const CWxDropInfo& info) {
    // A drag highlights the row under the pointer and always allows a copy.
    SetHoverRow(indexAt(info.pt).row());
    return Qt::CopyAction;
}

void CWxListBox::OnWxDragLeave() {
    SetHoverRow(-1);
}

bool CWxListBox::OnWxDrop(const CWxDropInfo& info) {
    const int row = indexAt(info.pt).row();
    // A drop below the rows is refused; a drop on a row goes to the nearest handler among the
    // ancestors.
    if (row < 0) return false;
    CWxDropHandler* handler = WxFindDropHandler(this);
    return handler && handler->OnWxDropForwarded(info, row);
}
