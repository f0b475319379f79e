/*
 * Builds a gallery page of pop-up controls and opens each of them on demand: drop-down lists, a
 * date button's calendar, an owner-drawn menu, a context menu, a tooltip and a modal dialog over a
 * dimmed window. The constructor places every control in a grid, each above a short note, and
 * keeps pointers to the ones that later methods need. The Show methods either run a menu or dialog
 * the way a click would, or open it without blocking and set a highlighted row, so that a still
 * picture shows the pop-up already open. Show maps a name to one of these actions, and returns
 * false for a name it does not know.
 */
#include "page_popups.h"

#include <QApplication>
#include <QCursor>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "gallery_pages.h"
#include "uikit/date_button.h"
#include "uikit/owner_menu.h"
#include "uikit/round_button.h"
#include "uikit/trans_dialog.h"
#include "uikit/wx_bitmap_button.h"
#include "uikit/wx_colors.h"
#include "uikit/wx_dialog.h"
#include "uikit/wx_edit.h"
#include "uikit/wx_list_box.h"
#include "uikit/wx_list_model.h"
#include "uikit/wx_menu.h"
#include "uikit/wx_static.h"
#include "uikit/wx_tip.h"

namespace {

// Reparents the control into a new box so that the grid holds the control and its note as one
// cell. The control must already be resized, because that size is fixed before the layout sees it.
QWidget* Boxed(QWidget* control, const QString& note, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(3);
    control->setParent(box);
    // Pins the size set by the caller's resize() so that the layout does not replace it with the
    // control's size hint.
    control->setFixedSize(control->size());
    v->addWidget(control);
    v->addWidget(GalleryNote(note, box), 0, Qt::AlignLeft);
    return box;
}

// Builds one row of the priority sub-menu: a colour band plus a check picture on the right. Frame
// 0 shows the check, and frame -1 shows nothing, so only the checked row carries a mark.
COwnerMenuItem PriorityItem(const QString& text, const QColor& band, bool checked) {
    COwnerMenuItem item;
    item.sText = text;
    item.bBand = true;
    item.crBand = band;
    item.bRightPicture = true;
    item.sRightPicture = QStringLiteral("menu-check");
    item.nRightFrame = checked ? 0 : -1;
    return item;
}

}  // namespace

PopupsPage::PopupsPage() {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(20, 14, 20, 14);
    grid->setHorizontalSpacing(30);
    grid->setVerticalSpacing(10);

    grid->addWidget(GalleryHeading(QStringLiteral("Drop-down lists"), this), 0, 0, 1, 3);
    m_pGroupBy = new CWxStatic;
    m_pGroupBy->resize(120, 16);
    WxStaticStyle style;
    style.nHeight = 12;
    style.crText = QColor(136, 136, 136);
    m_pGroupBy->SetStyle(style);
    m_pGroupBy->SetPrefix(QStringLiteral("Group by:"));
    m_pGroupByList = CWxListBox::CreateDropDown(this);
    m_pGroupByList->SetMode(CWxListBox::kModeGroupBy);
    m_pGroupByList->SetItemHeight(22);
    // Six rows of 22 pixels, so the drop list is tall enough for all six entries.
    m_pGroupByList->resize(120, 6 * 22);
    for (const char* text : {"Default", "Context", "Project", "Start Time", "Deadline", "Priority"})
        m_pGroupByList->AddItem(QString(), QString::fromLatin1(text));
    m_pGroupBy->AttachDropDown(m_pGroupByList);
    m_pGroupByList->SetCurSel(0);
    grid->addWidget(Boxed(m_pGroupBy, QStringLiteral("group-by label (click)"), this), 1, 0);

    m_pContext = new CWxEdit;
    m_pContext->resize(160, 24);
    m_pContext->SetBorder(CWxEdit::Border::BottomLine);
    m_pContext->SetPlaceholder(QStringLiteral("Context..."));
    m_pContextList = CWxListBox::CreateDropDown(this);
    m_pContextList->SetItemHeight(22);
    // Four rows of 22 pixels, fewer than the six entries added below.
    m_pContextList->resize(180, 4 * 22);
    m_pContextList->SetPlaceholder(QStringLiteral("Context..."));
    for (const char* text : {"No Context", "@home", "@office", "@phone", "@errands", "@computer"})
        m_pContextList->AddItem(QString(), QString::fromLatin1(text));
    m_pContext->AttachDropDown(m_pContextList);
    grid->addWidget(Boxed(m_pContext,
                          QStringLiteral("edit with a list; first entry restores"
                                         " the placeholder"),
                          this),
                    1, 1);

    m_pDate = new CDateButton;
    m_pDate->resize(100, 22);
    m_pDate->SetPlaceholder(QStringLiteral("Deadline"));
    m_pDate->SetDate(QDate(2024, 5, 12));
    grid->addWidget(Boxed(m_pDate, QStringLiteral("date button (click: calendar)"), this), 1, 2);

    grid->addWidget(GalleryHeading(QStringLiteral("A plain list (left panel boxes)"), this), 2, 0,
                    1, 3);
    m_pBoxes = new CWxListBox;
    m_pBoxes->SetItemHeight(22);
    m_pBoxes->resize(178, 4 * 22);
    m_pBoxes->AddItem(QStringLiteral("box-next"), QStringLiteral("Next"));
    m_pBoxes->AddItem(QStringLiteral("box-scheduled"), QStringLiteral("Scheduled"));
    m_pBoxes->AddItem(QStringLiteral("box-someday"), QStringLiteral("Someday"));
    m_pBoxes->AddItem(QStringLiteral("box-waiting"), QStringLiteral("Waiting for"));
    m_pBoxes->SetCurSel(1);
    m_pBoxes->RegisterDropTarget();
    grid->addWidget(Boxed(m_pBoxes, QStringLiteral("selected: Scheduled; hovered: Someday"), this),
                    3, 0);

    grid->addWidget(GalleryHeading(QStringLiteral("Menus, tooltip, overlay"), this), 4, 0, 1, 3);
    auto* ownerMenu = new CRoundButton2;
    ownerMenu->setText(QStringLiteral("Owner-drawn menu"));
    ownerMenu->resize(150, 28);
    // The buttons call the blocking variants (menu exec, modal dialog), as a user's click would;
    // Show uses the non-blocking ones.
    connect(ownerMenu, &QAbstractButton::clicked, this, [this] { ShowOwnerMenu(false); });
    auto* contextMenu = new CRoundButton2;
    contextMenu->setText(QStringLiteral("Context menu"));
    contextMenu->resize(150, 28);
    connect(contextMenu, &QAbstractButton::clicked, this, [this] { ShowContextMenu(false); });
    auto* dialog = new CRoundButton2;
    dialog->setText(QStringLiteral("Dimmed dialog"));
    dialog->resize(150, 28);
    connect(dialog, &QAbstractButton::clicked, this, [this] { ShowDimmedDialog(true); });
    // ShowOwnerMenu positions its menu just below this button.
    m_pMenuAnchor = ownerMenu;
    grid->addWidget(Boxed(ownerMenu, QStringLiteral("priority menu with colour bands"), this), 5,
                    0);
    grid->addWidget(Boxed(contextMenu, QStringLiteral("icon and text items, sub-menus"), this), 5,
                    1);
    grid->addWidget(Boxed(dialog, QStringLiteral("modal dialog over the dimmed window"), this), 5,
                    2);

    m_pTipArea = new QLabel(QStringLiteral("  Rest the pointer here for half a second"));
    m_pTipArea->resize(300, 40);
    m_pTipArea->setStyleSheet(
        QStringLiteral("background: #eef2f6; border: 1px dashed #b8c3ce; color: #55606b;"));
    m_pTip = new CWxTip(this);
    // The tooltip is tied to the label; ShowTip feeds it a pointer move over that label.
    m_pTip->AddTool(m_pTipArea, QStringLiteral("Every day at 08:00\n10 minutes ahead"));
    grid->addWidget(Boxed(m_pTipArea, QStringLiteral("tooltip"), this), 6, 0, 1, 2);
    // An empty row 7 and column 3 take all the extra space, which keeps the controls packed at the
    // top left.
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(3, 1);
}

PopupsPage::~PopupsPage() = default;

// With popupOnly false the menu runs modally from exec() until it closes. With true it opens
// without blocking, with its sub-menu open and a row highlighted. Either way the menu deletes
// itself once closed.
void PopupsPage::ShowOwnerMenu(bool popupOnly) {
    auto* menu = new COwnerMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    COwnerMenuItem priority;
    priority.sText = QStringLiteral("Medium");
    priority.bBand = true;
    priority.crBand = QColor(12, 143, 211);
    // The top item carries the current priority's band and opens the sub-menu, which the parent
    // menu owns.
    COwnerMenu* sub = menu->AddSubMenu(priority);
    sub->AddItem(2027, PriorityItem(QStringLiteral("High"), QColor(207, 112, 0), false));
    sub->AddItem(2026, PriorityItem(QStringLiteral("Medium"), QColor(12, 143, 211), true));
    sub->AddItem(2025, PriorityItem(QStringLiteral("Low"), QColor(165, 221, 244), false));
    sub->AddItem(2024, PriorityItem(QStringLiteral("None"), QColor(245, 246, 247), false));
    COwnerMenuItem repeat;
    repeat.sText = QStringLiteral("Every day");
    menu->AddItem(2044, repeat);
    menu->AddSeparator();
    COwnerMenuItem reminders;
    reminders.sText = QStringLiteral("Reminders");
    menu->AddItem(2054, reminders);
    COwnerMenuItem line;
    line.sText = QStringLiteral("10 minutes ahead");
    line.nGapBand = 15;
    menu->AddItem(2055, line);
    COwnerMenuItem full;
    full.sText = QStringLiteral("5 reminders most ");
    full.bEnabled = false;
    menu->AddItem(2056, full);
    // Two pixels below the anchor button's bottom-left corner, in global coordinates, as popup()
    // and exec() expect.
    const QPoint at = m_pMenuAnchor->mapToGlobal(QPoint(0, m_pMenuAnchor->height() + 2));
    if (popupOnly) {
        menu->popup(at);
        // Opens the sub-menu at the top-right corner of the first action (the priority item),
        // where it would appear on hover.
        sub->popup(menu->mapToGlobal(menu->actionGeometry(menu->actions().first()).topRight()));
        // Row 1 of the sub-menu is "Medium", the checked one.
        sub->setActiveAction(sub->actions().at(1));
        menu->setActiveAction(menu->actions().first());
    } else {
        menu->exec(at);
    }
}

// Follows the same popupOnly scheme as ShowOwnerMenu, with a Move to sub-menu of boxes and a Set a
// project sub-menu; the menu deletes itself when closed.
void PopupsPage::ShowContextMenu(bool popupOnly) {
    auto* menu = new CWxMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    CWxMenu* move = menu->AddSubMenu(QStringLiteral("Move to"));
    const char* boxes[][2] = {{"box-inbox", "Inbox"},     {"box-today", "Today"},
                              {"box-next", "Next"},       {"box-scheduled", "Scheduled"},
                              {"box-someday", "Someday"}, {"box-waiting", "Waiting for"}};
    // Commands run 2125 to 2130 over the six boxes, in array order.
    int command = 2125;
    for (const auto& box : boxes) {
        QAction* a = move->AddItem(
            command++, CWxMenuItem{QString::fromLatin1(box[0]), 0, QString::fromLatin1(box[1])});
        // command is already incremented here, so it equals 2127 right after the second item
        // (command 2126, "Today") is added, and only that item is disabled.
        if (command == 2127) a->setEnabled(false);
    }
    CWxMenu* project = menu->AddSubMenu(QStringLiteral("Set a project"));
    QAction* none = project->AddItem(2225, CWxMenuText{QStringLiteral("No Project")});
    QAction* garden = project->AddItem(2226, CWxMenuText{QStringLiteral("Garden")});
    garden->setCheckable(true);
    garden->setChecked(true);
    none->setCheckable(true);
    project->AddItem(2227, CWxMenuText{QStringLiteral("Kitchen")});
    menu->AddSubMenu(QStringLiteral("Set a context"));
    menu->AddItem(2400, CWxMenuText{QStringLiteral("Add tags")});
    menu->AddSeparator();
    menu->AddItem(2024, CWxMenuText{QStringLiteral("Delete")});
    // Placed 40 pixels right of the boxes list and 10 pixels down, so the menu opens beside that
    // list.
    const QPoint at = m_pBoxes->mapToGlobal(QPoint(m_pBoxes->width() + 40, 10));
    if (popupOnly) {
        menu->popup(at);
        move->popup(menu->mapToGlobal(menu->actionGeometry(menu->actions().first()).topRight()));
        // Row 2 of Move to is "Next".
        move->setActiveAction(move->actions().at(2));
        menu->setActiveAction(menu->actions().first());
    } else {
        menu->exec(at);
    }
}

// Opens the tooltip without a real pointer by passing the tip a synthetic move at (60, 20) in the
// label's coordinates. The tip's own handling decides when the tip shows.
void PopupsPage::ShowTip() {
    const QPoint global = m_pTipArea->mapToGlobal(QPoint(60, 20));
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 20), QPointF(global), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    m_pTip->RelayEvent(m_pTipArea, &move);
}

// Creates the dialog on the top-level window and dims that window behind it. The dimming overlay
// lives in m_pDim until the dialog finishes. With modal false the dialog is only shown, so the
// caller is not blocked.
void PopupsPage::ShowDimmedDialog(bool modal) {
    m_pDialog = new CWxDialog(window());
    m_pDialog->setAttribute(Qt::WA_DeleteOnClose);
    m_pDialog->SetTitle(QStringLiteral("Logout"), 18, 500);
    m_pDialog->SetTitleButtons(CWxTitleBar::FlagClose);
    m_pDialog->resize(420, 150);
    auto* text = new CWxStatic(m_pDialog);
    text->setGeometry(20, 46, 380, 40);
    WxStaticStyle style;
    style.nHeight = 13;
    style.crText = QColor(95, 94, 92);
    text->SetStyle(style);
    text->SetText(QStringLiteral("Sync before logging out? Local data will be removed."));
    // Buttons are laid out right to left from 10 pixels inside the 420-pixel width, with a
    // 10-pixel gap. Cancel (56) lands at x 354, Logout at 288 and Sync and Logout (200) at 78, all
    // at y 118 (150 - 24 - 8).
    int right = 420 - 10;
    for (const auto& [id, label, width] : {std::tuple{2, "Cancel", 56}, std::tuple{1, "Logout", 56},
                                           std::tuple{3, "Sync and Logout", 200}}) {
        auto* button = new CWxBitmapButton(m_pDialog);
        button->SetFace(
            width == 200 ? QStringLiteral("dialog-button-long") : QStringLiteral("dialog-button"),
            width, 21);
        button->SizeToFace();
        button->setText(QString::fromLatin1(label));
        button->SetCentered(true);
        button->SetTextFont(12, false);
        button->SetTextColors(QColor(90, 93, 95), QColor(16, 129, 240));
        right -= width + 10;
        button->move(right + 10, 150 - 24 - 8);
        // The init-capture gives each button its own copy of id, which becomes the dialog's
        // result: 2, 1 or 3.
        connect(button, &QAbstractButton::clicked, m_pDialog,
                [this, id = id] { m_pDialog->done(id); });
    }
    // Half the 420-pixel dialog width is 210, so the dialog is centred horizontally on the window,
    // 240 pixels below its top.
    m_pDialog->move(window()->mapToGlobal(QPoint(window()->width() / 2 - 210, 240)));
    m_pDim = std::make_unique<CAutoShowTransV2>(window());
    // Dropping the overlay when the dialog finishes, whatever button or close closed it, removes
    // the dimming.
    connect(m_pDialog, &QDialog::finished, this, [this] { m_pDim.reset(); });
    if (modal)
        m_pDialog->open();
    else
        m_pDialog->show();
}

// Each name opens its pop-up without blocking, so the caller can go on (for example, to take a
// picture) while the pop-up stays open.
bool PopupsPage::Show(const QString& what) {
    if (what == QLatin1String("groupby")) {
        m_pGroupByList->ShowPopup();
    } else if (what == QLatin1String("dropdown")) {
        m_pContextList->ShowPopup();
        // Highlights row 2, "@office", in the open list.
        m_pContextList->setCurrentIndex(m_pContextList->Model()->index(2, 0));
    } else if (what == QLatin1String("menu")) {
        ShowOwnerMenu(true);
    } else if (what == QLatin1String("context-menu")) {
        ShowContextMenu(true);
    } else if (what == QLatin1String("tip")) {
        ShowTip();
    } else if (what == QLatin1String("calendar")) {
        m_pDate->ShowCalendar();
    } else if (what == QLatin1String("dialog")) {
        ShowDimmedDialog(false);
    } else if (what == QLatin1String("hover")) {
        // Centre of row 2 ("Someday") of the boxes list, matching the "hovered: Someday" note.
        const QRect item = m_pBoxes->visualRect(m_pBoxes->Model()->index(2, 0));
        const QPoint local = item.center();
        QMouseEvent move(QEvent::MouseMove, QPointF(local),
                         QPointF(m_pBoxes->viewport()->mapToGlobal(local)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        // The move goes to the viewport, where the list view takes mouse events, so the row under
        // the point gets the hover look.
        QApplication::sendEvent(m_pBoxes->viewport(), &move);
    } else {
        return false;
    }
    return true;
}
