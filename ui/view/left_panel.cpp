/*
 * Builds the left column of box buttons and the four-item box list, and stacks them with a
 * CWxStackLayout. Inbox and Today are placed from the top, Completed and Trash from the bottom,
 * and the list fills what is left. One box stays marked across buttons and list. A click on a
 * button or a list row marks its box and emits boxChosen. Counts and accessible names come from
 * the box model and are re-read on each of its dataChanged signals. A task dropped on a button or
 * list row is mapped to a box by BoxOfTarget and moved there through the task commands.
 */
#include "view/left_panel.h"

#include <QPainter>

#include "lang/language_table.h"
#include "uikit/stack_layout.h"
#include "uikit/task_drag.h"
#include "uikit/wx_bitmap_button.h"
#include "uikit/wx_colors.h"
#include "uikit/wx_list_box.h"
#include "uikit/wx_static.h"
#include "uimodel/box_model.h"
#include "view/task_commands.h"

namespace wexo {

namespace {

// The boxes of the list in the middle, in its order.
constexpr Box kListBoxes[] = {Box::Next, Box::Scheduled, Box::Someday, Box::WaitingFor};

// Row of a box in the list, or -1 for a box shown as a button; MarkBox passes that -1 on to the
// list.
int ListRowOf(Box box) {
    for (int i = 0; i < 4; ++i)
        if (kListBoxes[i] == box) return i;
    return -1;
}

}  // namespace

CLeftPanelDlg::CLeftPanelDlg(BoxListModel& boxes, TaskCommands& commands, QWidget* parent)
    : QWidget(parent), m_boxes(boxes), m_commands(commands) {
    setObjectName(QStringLiteral("LeftPanel"));
    resize(178, 500);
    m_pCollect = MakeHeading();
    m_pOrganize = MakeHeading();
    // MakeButton files each button in m_buttons under its box number; boxes shown in the list keep
    // a null slot there, which UpdateCounts and MarkBox skip.
    MakeButton("box-button-inbox", Box::Inbox, kInboxButton, 183);
    MakeButton("box-button-today", Box::Today, kTodayButton, 183);
    MakeButton("box-button-completed", Box::Completed, kCompletedButton, 178);
    MakeButton("box-button-trash", Box::Trash, kTrashButton, 178);
    m_pList = new CWxListBox(this);
    m_pList->setObjectName(QStringLiteral("BoxList"));
    m_pList->SetItemHeight(22);
    m_pList->resize(178, 4 * 22);
    m_pList->RegisterDropTarget();
    // Rows outside 0..3, such as an empty selection, mark nothing and emit nothing.
    connect(m_pList, &CWxListBox::curSelChanged, this, [this](int row) {
        if (row < 0 || row >= 4) return;
        MarkBox(kListBoxes[row]);
        emit boxChosen(kListBoxes[row]);
    });

    auto* layout = new CWxStackLayout(CWxStackLayout::Direction::Vertical, this);
    // The last window added, the list, takes whatever height the top and bottom items leave.
    layout->SetLastFills(true);
    layout->AddWindow(m_pCollect, 0, 5, 0, 4, CWxStackLayout::FromTop);
    layout->AddWindow(m_buttons[static_cast<int>(Box::Inbox)], 0, 0, 0, 0, CWxStackLayout::FromTop,
                      true);
    layout->AddWindow(m_pOrganize, 0, 10, 0, 3, CWxStackLayout::FromTop);
    layout->AddWindow(m_buttons[static_cast<int>(Box::Today)], 0, 0, 0, 0, CWxStackLayout::FromTop,
                      true);
    layout->AddWindow(m_buttons[static_cast<int>(Box::Trash)], 0, 0, 0, 5,
                      CWxStackLayout::FromBottom, true);
    layout->AddWindow(m_buttons[static_cast<int>(Box::Completed)], 0, 0, 0, 0,
                      CWxStackLayout::FromBottom, true);
    layout->AddWindow(m_pList, 0, 0, 0, 0, CWxStackLayout::FromTop, true);

    // Any change in the box model re-reads every count, whatever rows the change names.
    connect(&m_boxes, &QAbstractItemModel::dataChanged, this, [this] { UpdateCounts(); });
    Retranslate();
    // Today starts marked, matching m_box's initial value.
    MarkBox(Box::Today);
}

CWxStatic* CLeftPanelDlg::MakeHeading() {
    auto* heading = new CWxStatic(this);
    heading->resize(178, 16);
    WxStaticStyle style;
    style.nHeight = 12;
    style.nWeight = 700;
    style.crText = QColor(136, 136, 136);
    style.nPadLeft = 8;
    heading->SetStyle(style);
    return heading;
}

CWxBitmapButton* CLeftPanelDlg::MakeButton(const char* picture, Box box, int id, int width) {
    auto* button = new CWxBitmapButton(this);
    button->setObjectName(QString::fromLatin1(BoxIconKey(box)));
    button->SetFace(QString::fromLatin1(picture), 180, 22);
    button->resize(width, 22);
    button->SetSelectable(true);
    button->SetTextColors(Qt::black, WxColor::ListItemSelectedText());
    button->SetTextInsets(38, 0, 0, 0);
    button->SetBackgroundColor(WxColor::ListItem());
    button->SetControlId(id);
    button->RegisterDropTarget();
    button->setFocusPolicy(Qt::StrongFocus);
    connect(button, &QAbstractButton::clicked, this, [this, box] {
        MarkBox(box);
        emit boxChosen(box);
    });
    m_buttons[static_cast<int>(box)] = button;
    return button;
}

CWxBitmapButton* CLeftPanelDlg::Button(Box box) const {
    return m_buttons[static_cast<int>(box)];
}

void CLeftPanelDlg::Retranslate() {
    m_pCollect->SetText(QString::fromUtf8(lpWxCollect));
    m_pOrganize->SetText(QString::fromUtf8(lpWxOrganize));
    for (Box box : {Box::Inbox, Box::Today, Box::Completed, Box::Trash})
        Button(box)->setText(QString::fromUtf8(BoxTitle(box)));
    // The selected row is kept across refilling the list with the new titles.
    const int selected = m_pList->CurSel();
    m_pList->ResetContent();
    for (Box box : kListBoxes)
        m_pList->AddItem(QString::fromLatin1(BoxIconKey(box)), QString::fromUtf8(BoxTitle(box)));
    m_pList->SetCurSel(selected);
    UpdateCounts();
}

void CLeftPanelDlg::UpdateCounts() {
    // Model row b is read for m_buttons[b], so rows and buttons are matched by box number.
    for (int b = 0; b < kBoxCount; ++b) {
        const QModelIndex index = m_boxes.index(b);
        const QString name = index.data().toString();
        const int count = index.data(BoxListModel::CountRole).toInt();
        if (CWxBitmapButton* button = m_buttons[b]) {
            // A badge is set only for boxes the model flags as showing a count, e.g. Inbox with 12
            // tasks shows "12".
            if (index.data(BoxListModel::ShowsCountRole).toBool())
                button->SetBadgeText(QString::number(count));
            button->setAccessibleName(index.data(Qt::AccessibleTextRole).toString());
        }
    }
    m_pList->setAccessibleName(QString::fromUtf8(lpWxOrganize));
}

void CLeftPanelDlg::MarkBox(Box box) {
    m_box = box;
    for (int b = 0; b < kBoxCount; ++b)
        if (m_buttons[b]) m_buttons[b]->SetMarked(b == static_cast<int>(box));
    const int row = ListRowOf(box);
    // The list is only set when its row differs; e.g. marking Someday while row 2 is already
    // selected changes nothing there.
    if (m_pList->CurSel() != row) m_pList->SetCurSel(row);
}

int CLeftPanelDlg::BoxOfTarget(int target) {
    switch (target) {
        case kInboxButton:
            return static_cast<int>(Box::Inbox);
        case kTodayButton:
            return static_cast<int>(Box::Today);
        case kCompletedButton:
            return static_cast<int>(Box::Completed);
        case kTrashButton:
            return static_cast<int>(Box::Trash);
        default:
            // List items forward their row 0 to 3 as the target, so target 2 gives Someday; the
            // button ids start at 1000 and cannot meet that range.
            return target >= 0 && target < 4 ? static_cast<int>(kListBoxes[target]) : -1;
    }
}

bool CLeftPanelDlg::OnWxDropForwarded(const CWxDropInfo& info, int target) {
    const std::optional<WxTaskKey> key = WxReadTaskKey(info.pData);
    const int box = BoxOfTarget(target);
    // Data that holds no task key, or a target that is no box, refuses the drop.
    if (!key || box < 0) return false;
    DropOutcome outcome = DropOutcome::Done;
    // The move is from the box currently marked to the box the task was dropped on.
    const WxResult r =
        m_commands.Move({key->sId, key->sRepeatNo}, m_box, static_cast<Box>(box), outcome);
    // The drop counts only when the command succeeds and reports the move done.
    return r == WX_OK && outcome == DropOutcome::Done;
}

void CLeftPanelDlg::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor(227, 234, 242));
}

}  // namespace wexo
