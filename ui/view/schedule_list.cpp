/*
 * Builds and drives the list page: the "Group by:" chooser across the top, the task view between
 * the bands, an empty-box panel that takes the view's place, and a toolbar of five buttons from
 * which each box shows only its own. A box change goes through SetBox, which closes any open
 * editor, refills the grouping list from that box's remembered choice and re-shows the toolbar.
 * The view's currentChanged and emptyChanged signals drive the Edit/Delete state and the empty
 * panel. The page paints its own bands, box title and button captions. Archive and Empty run only
 * after the confirm callback agrees, then recount the boxes through TaskCommands.
 */
#include "view/schedule_list.h"

#include <QPainter>
#include <QResizeEvent>

#include "domain/box_actions.h"
#include "lang/language_table.h"
#include "uikit/stack_layout.h"
#include "uikit/wx_bitmap_button.h"
#include "uikit/wx_list_box.h"
#include "uikit/wx_pictures.h"
#include "uikit/wx_static.h"
#include "uimodel/task_list_model.h"
#include "view/multi_list_view.h"
#include "view/task_commands.h"

namespace wexo {

namespace {

// These are the heights of the top band and the toolbar band. The view starts at kViewTop, three
// pixels below the top band.
constexpr int kTopBand = 28;
constexpr int kToolbarBand = 50;
constexpr int kViewTop = 31;
const QColor kCaption(70, 74, 77);
const QColor kCaptionInactive(149, 153, 159);

struct ToolInfo {
    const char* picture;
    const char* const* caption;
    int captionX;
};

// The table is indexed by Tool, so its order must match the enum. Archive and Empty share New's
// caption position because each is shown without the other buttons and so takes the first slot.
const ToolInfo kToolInfo[] = {
    {"toolbar-new", &lpWxBarNew, 42},        {"toolbar-edit", &lpWxBarEdit, 94},
    {"toolbar-delete", &lpWxBarDelete, 146}, {"toolbar-archive", &lpWxBarArchive, 42},
    {"toolbar-empty", &lpWxBarEmpty, 42},
};

}  // namespace

CScheduleListDlg::CScheduleListDlg(TaskCommands& commands, QWidget* parent)
    : QWidget(parent), m_commands(commands) {
    setObjectName(QStringLiteral("ListPage"));
    resize(780, 540);

    m_pGroupBy = new CWxStatic(this);
    m_pGroupBy->setObjectName(QStringLiteral("GroupBy"));
    m_pGroupBy->resize(120, 16);
    WxStaticStyle style;
    style.nHeight = 12;
    style.crText = QColor(136, 136, 136);
    m_pGroupBy->SetStyle(style);
    m_pGroupByList = CWxListBox::CreateDropDown(this);
    m_pGroupByList->SetMode(CWxListBox::kModeGroupBy);
    m_pGroupByList->SetItemHeight(22);
    m_pGroupBy->AttachDropDown(m_pGroupByList);
    // The row is checked against the modes offered for the shown box, because the list is refilled
    // per box. The choice is stored for that box, and the toolbar refresh leaves Edit and Delete
    // inactive until the view reports a current row again.
    connect(m_pGroupByList, &CWxListBox::itemChosen, this, [this](int row) {
        const std::vector<GroupBy> offered = OfferedGroupModes(m_box);
        if (row < 0 || row >= static_cast<int>(offered.size())) return;
        m_groupByChoice[static_cast<int>(m_box)] = row;
        RefreshToolbar();
        emit groupByChanged(m_box, offered[row]);
    });

    // The view works on the board's task model and the same commands object the page uses.
    m_pView = new CMultiListView(commands.Board().Tasks(), commands, this);
    connect(m_pView, &CMultiListView::currentChanged, this,
            [this](bool valid) { SetEditDeleteActive(valid); });
    connect(m_pView, &CMultiListView::emptyChanged, this,
            [this](bool empty) { ShowEmptyBox(empty); });

    m_pEmpty = new CWxStatic(this);
    m_pEmpty->setObjectName(QStringLiteral("EmptyBox"));
    m_pEmpty->resize(430, 140);
    WxStaticStyle emptyStyle;
    emptyStyle.nAlign = WxStaticStyle::Centered;
    emptyStyle.nHeight = 12;
    emptyStyle.crText = QColor(136, 136, 136);
    m_pEmpty->SetStyle(emptyStyle);
    m_pEmpty->SetPicture(QStringLiteral("empty-box"));
    m_pEmpty->hide();

    auto* top = new CWxStackLayout(CWxStackLayout::Direction::Horizontal, this);
    top->SetBand(CWxStackLayout::Band::Top, kTopBand);
    top->AddWindow(m_pGroupBy, 22, 0, 0, 0, CWxStackLayout::FromRight, true);

    auto* toolbar = new CWxStackLayout(CWxStackLayout::Direction::Horizontal, this);
    toolbar->SetBand(CWxStackLayout::Band::Bottom, kToolbarBand);
    // Every tool gets a button here; RefreshToolbar decides which ones are shown.
    for (int t = 0; t < ToolCount; ++t) {
        auto* button = new CWxBitmapButton(this);
        button->setObjectName(QString::fromLatin1(kToolInfo[t].picture));
        button->SetFace(QString::fromLatin1(kToolInfo[t].picture), 20, 20);
        button->SizeToFace();
        // The buttons draw no text because paintEvent draws the captions below them.
        button->SetDrawText(false);
        button->SetBackgroundColor(QColor(233, 234, 234));
        button->setFocusPolicy(Qt::TabFocus);
        toolbar->AddWindow(button, 32, 0, 0, 10, CWxStackLayout::FromLeft, true);
        m_tools[t] = button;
    }
    connect(m_tools[New], &QAbstractButton::clicked, this, &CScheduleListDlg::OnNew);
    connect(m_tools[Edit], &QAbstractButton::clicked, this, &CScheduleListDlg::OnEdit);
    connect(m_tools[Delete], &QAbstractButton::clicked, this, &CScheduleListDlg::OnDelete);
    connect(m_tools[Archive], &QAbstractButton::clicked, this, &CScheduleListDlg::OnArchive);
    connect(m_tools[Empty], &QAbstractButton::clicked, this, &CScheduleListDlg::OnEmpty);

    // Retranslate fills the grouping list and texts, and SetBox picks Today. The empty panel is
    // then set from the view's current state rather than waiting for emptyChanged.
    Retranslate();
    SetBox(Box::Today);
    ShowEmptyBox(m_pView->IsEmpty());
}

void CScheduleListDlg::Retranslate() {
    // "Group by:" reads better with a space before the choice; a full-width
    // colon has its own.
    QString prefix = QString::fromUtf8(lpWxGroupby);
    // "Group by:" becomes "Group by: ". A prefix ending in any other character is kept as it is.
    if (prefix.endsWith(QLatin1Char(':'))) prefix += QLatin1Char(' ');
    m_pGroupBy->SetPrefix(prefix);
    for (int t = 0; t < ToolCount; ++t) {
        // The tooltip and the accessible name carry the caption, since the button itself draws no
        // text.
        m_tools[t]->setToolTip(QString::fromUtf8(*kToolInfo[t].caption));
        m_tools[t]->setAccessibleName(QString::fromUtf8(*kToolInfo[t].caption));
    }
    FillGroupByList();
    m_pEmpty->SetText(QString::fromUtf8(EmptyBoxText(m_box)));
    update();
}

void CScheduleListDlg::FillGroupByList() {
    m_pGroupByList->ResetContent();
    const std::vector<GroupBy> offered = OfferedGroupModes(m_box);
    for (GroupBy mode : offered)
        m_pGroupByList->AddItem(QString(), QString::fromUtf8(GroupByLabel(mode)));
    // choice is a reference, so a stored choice that is out of range is reset to 0 for the box
    // itself, not only for this display.
    int& choice = m_groupByChoice[static_cast<int>(m_box)];
    if (choice < 0 || choice >= static_cast<int>(offered.size())) choice = 0;
    m_pGroupByList->SetCurSel(choice);
    // The drop-down is sized to show every offered mode at 22 pixels each, matching SetItemHeight.
    m_pGroupByList->resize(120, static_cast<int>(offered.size()) * 22);
}

GroupBy CScheduleListDlg::CurrentGroupBy(Box box) const {
    const std::vector<GroupBy> offered = OfferedGroupModes(box);
    const int choice = m_groupByChoice[static_cast<int>(box)];
    // A choice that is out of range falls back to GroupBy::Default without changing what is
    // stored.
    return choice >= 0 && choice < static_cast<int>(offered.size()) ? offered[choice]
                                                                    : GroupBy::Default;
}

void CScheduleListDlg::SetGroupBy(Box box, GroupBy mode) {
    const std::vector<GroupBy> offered = OfferedGroupModes(box);
    // A mode that the box does not offer leaves the choice unchanged. The list is refilled only
    // when the box is the one being shown.
    for (int i = 0; i < static_cast<int>(offered.size()); ++i)
        if (offered[i] == mode) m_groupByChoice[static_cast<int>(box)] = i;
    if (box == m_box) FillGroupByList();
}

void CScheduleListDlg::SetBox(Box box) {
    // An open editor is closed, which saves it, before m_box and the grouping list change.
    if (m_pView->HasOpenEditor()) m_pView->CloseEditor();
    m_box = box;
    FillGroupByList();
    m_pEmpty->SetText(QString::fromUtf8(EmptyBoxText(box)));
    // Clearing the current row leaves Edit and Delete nothing to act on in the new box.
    m_pView->ClearCurrent();
    RefreshToolbar();
}

void CScheduleListDlg::RefreshToolbar() {
    const bool open = m_box != Box::Completed && m_box != Box::Trash;
    // The order follows Tool. New, Edit and Delete show only outside Completed and Trash, Archive
    // only in Completed, and Empty only in Trash.
    const bool visible[ToolCount] = {open, open, open, m_box == Box::Completed,
                                     m_box == Box::Trash};
    for (int t = 0; t < ToolCount; ++t) {
        m_tools[t]->setVisible(visible[t]);
        // A button is enabled exactly when it is shown.
        m_tools[t]->setEnabled(visible[t]);
    }
    // Edit and Delete start inactive after every refresh.
    SetEditDeleteActive(false);
    if (auto* layout = findChild<CWxStackLayout*>()) layout->invalidate();
    // The stack layouts place only shown and enabled windows.
    for (auto* layout : findChildren<CWxStackLayout*>()) layout->activate();
    update();
}

void CScheduleListDlg::SetEditDeleteActive(bool active) {
    // Edit and Delete are active only when the signal's value is true and the view also has a
    // valid current index.
    m_bEditDeleteActive = active && m_pView->CurrentIndex().isValid();
    for (Tool tool : {Edit, Delete}) m_tools[tool]->SetFrameIndex(m_bEditDeleteActive ? -1 : 2);
    // Only the toolbar band is repainted, because the Edit and Delete captions change colour with
    // this state.
    update(QRect(0, height() - kToolbarBand, width(), kToolbarBand));
}

bool CScheduleListDlg::ToolActive(Tool tool) const {
    // A hidden tool is never active, so calling an On handler from the keyboard does nothing in a
    // box that does not show that tool.
    if (!m_tools[tool]->isVisible()) return false;
    if (tool == Edit || tool == Delete) return m_bEditDeleteActive;
    return true;
}

void CScheduleListDlg::ShowEmptyBox(bool empty) {
    m_pEmpty->SetText(QString::fromUtf8(EmptyBoxText(m_box)));
    // The panel and the view are never visible together, and the panel's text is refreshed for the
    // shown box.
    m_pEmpty->setVisible(empty);
    m_pView->setVisible(!empty);
}

void CScheduleListDlg::OnNew() {
    if (!ToolActive(New)) return;
    // The view is shown and the panel hidden first, so in an empty box the new task's row has
    // somewhere to open.
    m_pView->setVisible(true);
    m_pEmpty->hide();
    m_pView->OpenNewTask();
}

void CScheduleListDlg::OnEdit() {
    // Edit does nothing while an editor is already open.
    if (!ToolActive(Edit) || m_pView->HasOpenEditor()) return;
    m_pView->OpenCurrent();
}

void CScheduleListDlg::OnDelete() {
    if (!ToolActive(Delete)) return;
    m_pView->RemoveCurrent();
}

void CScheduleListDlg::OnArchive() {
    // An empty view has nothing to archive, so no question is asked.
    if (!ToolActive(Archive) || m_pView->IsEmpty()) return;
    if (!confirm || !confirm(QString::fromUtf8(lpWx_archive_msg))) return;
    std::size_t count = 0;
    ArchiveCompleted(m_commands.Store(), count);
    // The boxes are recounted so the archived tasks leave the view. The toolbar refresh then
    // resets Edit and Delete.
    m_commands.RefreshBoxes();
    RefreshToolbar();
}

void CScheduleListDlg::OnEmpty() {
    if (!ToolActive(Empty) || m_pView->IsEmpty()) return;
    if (!confirm || !confirm(QString::fromUtf8(lpWx_empty_msg))) return;
    std::size_t count = 0;
    EmptyTrash(m_commands.Store(), count);
    m_commands.RefreshBoxes();
    RefreshToolbar();
}

void CScheduleListDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The view fills the space between the top band and the toolbar. A page 540 high gives 540 -
    // 31 - 50 = 459 pixels, clamped to 0 on very short pages.
    m_pView->setGeometry(0, kViewTop, width(), std::max(0, height() - kViewTop - kToolbarBand));
    // The panel is centred horizontally, 90 pixels down; on a page 780 wide it sits at x 175.
    m_pEmpty->move((width() - m_pEmpty->width()) / 2, 90);
}

void CScheduleListDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(252, 252, 252));
    const QSize top = WxPictureSize(QStringLiteral("listpage-top"));
    WxDrawStretched(painter, QStringLiteral("listpage-top"), QRect(0, -1, width(), top.height()));
    // The box's name, at the left of the top band.
    QFont title = font();
    title.setPixelSize(14);
    title.setWeight(QFont::DemiBold);
    painter.setFont(title);
    painter.setPen(QColor(70, 74, 77));
    // The box title sits at the left of the top band, vertically centred, within half the page
    // width.
    painter.drawText(QRect(20, 0, width() / 2, kTopBand), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromUtf8(BoxTitle(m_box)));

    const QRect bar(0, height() - kToolbarBand, width(), kToolbarBand);
    WxDrawStretched(painter, QStringLiteral("listpage-toolbar"), bar);
    QFont caption = font();
    caption.setPixelSize(12);
    painter.setFont(caption);
    for (int t = 0; t < ToolCount; ++t) {
        if (!m_tools[t]->isVisible()) continue;
        // Edit and Delete captions are grey while those tools are inactive, matching the dimmed
        // buttons.
        const bool inactive = (t == Edit || t == Delete) && !m_bEditDeleteActive;
        painter.setPen(inactive ? kCaptionInactive : kCaption);
        // Each caption is centred in a 60-pixel box around its captionX, 33 pixels into the
        // toolbar band. New, at 42, spans 12 to 72.
        painter.drawText(QRect(kToolInfo[t].captionX - 30, bar.top() + 33, 60, 17),
                         Qt::AlignHCenter | Qt::AlignTop, QString::fromUtf8(*kToolInfo[t].caption));
    }
}

}  // namespace wexo
