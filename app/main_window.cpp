/*
 * Builds and runs the main window of a logged-in session. The constructor makes the box board,
 * task commands and reminder check over the session's store, then the panels, status strip, undo
 * keeper, sync button, quick-add window and tray, and wires the hotkeys and notifications to them.
 * Start must follow construction: it starts the one-second clock whose OnTimer polls the sync
 * bridge, requests syncs and runs the reminder check every 60th tick. Exit and Logout set
 * m_bEnded, stop the clock, drop the undo keeper and emit ended, after which closeEvent lets the
 * window close.
 */
#include "main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QPainter>
#include <mutex>

#include "calendar_files.h"
#include "editor/quick_add.h"
#include "editor/task_editor.h"
#include "hotkeys.h"
#include "lang/language_table.h"
#include "notifications.h"
#include "placement.h"
#include "planning/local_time.h"
#include "planning/text_format.h"
#include "search/search_mode.h"
#include "settings/autostart.h"
#include "settings/session_account.h"
#include "settings/user_setting.h"
#include "sync/net_status.h"
#include "sync_bridge.h"
#include "uikit/wx_bitmap_button.h"
#include "uikit/wx_menu.h"
#include "uikit/wx_pictures.h"
#include "uikit/wx_static.h"
#include "undo_keeper.h"
#include "view/left_panel.h"
#include "view/multi_list_view.h"
#include "view/schedule_list.h"

namespace wexo {

namespace {

// The tray menu's commands.
constexpr int kTrayExit = 32772;
// Command ids that the tray menu reports through commandChosen and OnTrayCommand dispatches on.
constexpr int kTraySync = 32773;
constexpr int kTrayLogout = 32774;
constexpr int kTraySettings = 32775;
constexpr int kTrayOpen = 32777;
constexpr int kTrayQuickAdd = 32778;
constexpr int kTrayAbout = 32779;
constexpr int kTrayImport = 32780;
constexpr int kTrayExport = 32781;

// Geometry shared by LayOut and paintEvent: the left panel's width, the title bar above the
// panels, and the bottom strip holding the status line and sync button.
constexpr int kLeftWidth = 178;
constexpr int kTitleHeight = 28;
constexpr int kStripHeight = 30;

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

// Day number of the local date, or 0 when the conversion fails; OnTimer skips the day comparison
// while its previous day is 0.
std::int64_t LocalDay() {
    LocalTime now;
    if (ToLocalTime(Now(), now) != WX_OK) return 0;
    return DayNumber(now.nYear, now.nMonth, now.nDay);
}

}  // namespace

CWexoDlg::CWexoDlg(Session& session, SyncBridge& bridge, GlobalHotkeys& hotkeys,
                   ReminderNotifications& notifications, MainWindowDialogs dialogs, QWidget* parent)
    : CWxDialog(parent),
      m_session(session),
      m_bridge(bridge),
      m_hotkeys(hotkeys),
      m_notifications(notifications),
      m_dialogs(std::move(dialogs)) {
    setObjectName(QStringLiteral("WEXOClass"));
    SetEndOnClose(false);
    SetTitleButtons(CWxTitleBar::FlagAll);
    SetTitle(QStringLiteral("Wexo - ") + QString::fromStdString(GetSessionAccount()), 18, 500);
    setWindowIcon(WxProgramIcon());
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    setMinimumSize(720, 460);
    resize(960, 600);

    // The board and commands exist before the panels and list page, which keep references to them.
    m_board = std::make_unique<BoxBoard>(m_session.Store());
    m_commands = std::make_unique<TaskCommands>(m_session.Store(), *m_board);
    m_reminders = std::make_unique<ReminderCheck>(m_session.Store());

    m_pLeftPanel = new CLeftPanelDlg(m_board->Boxes(), *m_commands, this);
    m_pSeparator = new CWxStatic(this);
    m_pSeparator->SetFillColor(QColor(190, 196, 204));
    m_pListPage = new CScheduleListDlg(*m_commands, this);
    m_pListPage->View().SetEditorFactory(MakeEditorFactory(*m_commands, TaskDialogs()));
    // Reads m_dialogs at call time, so a later SetDialogs takes effect; with no confirm dialog the
    // answer is no.
    m_pListPage->confirm = [this](const QString& text) {
        return m_dialogs.confirm ? m_dialogs.confirm(this, text) : false;
    };
    connect(m_pLeftPanel, &CLeftPanelDlg::boxChosen, this, [this](Box box) { SelectBox(box); });
    connect(m_pListPage, &CScheduleListDlg::groupByChanged, this,
            [this](Box box, GroupBy mode) { m_board->Show(box, mode); });
    connect(&m_pListPage->View(), &CMultiListView::statusMessage, this, &CWexoDlg::SetStatusText);
    connect(&m_pListPage->View(), &CMultiListView::boxStepRequested, this, [this](int step) {
        // Wraps around the boxes: with box 0 shown and step -1 this gives (0 - 1 + kBoxCount) %
        // kBoxCount, the last box.
        const int box = (static_cast<int>(m_board->ShownBox()) + step + kBoxCount) % kBoxCount;
        SelectBox(static_cast<Box>(box));
    });
    // Only failed edits reach the status line.
    m_commands->onChanged = [this](WxResult r) {
        if (r != WX_OK) SetStatusText(Utf8(lpWxEditTaskFailed));
    };

    m_pStatus = new CWxStatic(this);
    m_pStatus->setObjectName(QStringLiteral("Status"));
    WxStaticStyle style;
    style.nAlign = WxStaticStyle::BottomRight;
    style.nHeight = 12;
    style.nWeight = 500;
    style.crText = QColor(95, 99, 100);
    style.nPadBottom = 3;
    m_pStatus->SetStyle(style);
    m_pStatus->setAccessibleName(QStringLiteral("Status"));
    m_pUndoLink = new CWxStatic(this);
    m_pUndoLink->setObjectName(QStringLiteral("UndoLink"));
    // The undo link reuses the status style, adding an underline and blue text.
    style.nFontFlags = WxStaticStyle::Underline;
    style.crText = QColor(12, 143, 211);
    m_pUndoLink->SetStyle(style);
    m_pUndoLink->setCursor(Qt::PointingHandCursor);
    m_pUndoLink->hide();
    connect(m_pUndoLink, &CWxStatic::clicked, this, &CWexoDlg::UndoLastChange);
    // Made after the status widgets, since its recorded signal goes to ShowUndoNote, which writes
    // them.
    m_undo = std::make_unique<UndoKeeper>(m_session.Store());
    connect(m_undo.get(), &UndoKeeper::recorded, this, &CWexoDlg::ShowUndoNote);
    m_pSyncButton = new CWxBitmapButton(this);
    m_pSyncButton->setObjectName(QStringLiteral("SyncButton"));
    m_pSyncButton->SetFace(QStringLiteral("sync"), 16, 17);
    m_pSyncButton->SetAnimation(QStringLiteral("sync-animation"), 16, 17, 200);
    m_pSyncButton->SizeToFace();
    m_pSyncButton->SetDrawText(false);
    m_pSyncButton->SetBackgroundColor(QColor());
    m_pSyncButton->setAccessibleName(Utf8(lpWxSync));
    m_pSyncButton->setToolTip(Utf8(lpWxSync));
    m_pSyncButton->setFocusPolicy(Qt::TabFocus);
    connect(m_pSyncButton, &QAbstractButton::clicked, this, &CWexoDlg::ManualSync);

    // Created without a parent, so the destructor deletes it. Its text functions are copied from
    // m_dialogs now, which is why SetDialogs copies them again.
    m_pQuickAdd = new CQuickAddDlg(*m_commands);
    m_pQuickAdd->readText = m_dialogs.readQuickAddText;
    m_pQuickAdd->recognised = m_dialogs.recognisedQuickAddText;
    m_pQuickAdd->added = [this] { RefreshShownBox(); };

    connect(&m_hotkeys, &GlobalHotkeys::activated, this, &CWexoDlg::OnHotkey);
    connect(&m_notifications, &ReminderNotifications::openRequested, this, &CWexoDlg::OpenTask);
    connect(&m_notifications, &ReminderNotifications::doneRequested, this,
            [this](const TaskKey& key) { m_commands->Complete(key, true); });

    // Keys pressed over the panels go to the task list.
    for (QWidget* panel :
         {static_cast<QWidget*>(m_pLeftPanel), static_cast<QWidget*>(m_pListPage)}) {
        panel->installEventFilter(this);
        // The task list and its children get no filter, so keys pressed there are never forwarded
        // back to the list itself.
        for (QWidget* child : panel->findChildren<QWidget*>())
            if (child != &m_pListPage->View() && !m_pListPage->View().isAncestorOf(child))
                child->installEventFilter(this);
    }

    // Made after the filters are installed; IsPanelWidget excludes the widgets it owns and
    // tolerates it being null before this line.
    m_pSearch = new SearchMode(*m_board, *m_pListPage, *m_pLeftPanel, this);

    BuildTray();
    RestorePlacement(*this, LoadPlacement());
    LayOut();

    // Gives the sync interval and the autostart flag; RegisterHotkeys loads the settings again for
    // its key pairs.
    UserSetting setting;
    LoadUserSetting(setting);
    m_nSyncMinutes = setting.wSyncMinutes;
    RegisterHotkeys();
    SetAutoStart(setting.bAutoStart != 0);

    UpdateStatusLine();
    // Seeds the day, so the first tick's comparison is against today and not 0.
    m_nLastDay = LocalDay();
    SelectBox(Box::Today);
    m_bridge.MarkNewData();
    // Each timeout is an ordinary tick (id 0); the clock only runs once Start starts it.
    connect(&m_clock, &QTimer::timeout, this, [this] { OnTimer(0); });
}

// The quick-add window has no parent and is deleted by hand; the tray icon is hidden so it leaves
// the tray with the window.
CWexoDlg::~CWexoDlg() {
    m_clock.stop();
    delete m_pQuickAdd;
    if (m_pTray) m_pTray->hide();
}

void CWexoDlg::SetDialogs(MainWindowDialogs dialogs) {
    m_dialogs = std::move(dialogs);
    m_pQuickAdd->readText = m_dialogs.readQuickAddText;
    m_pQuickAdd->recognised = m_dialogs.recognisedQuickAddText;
}

// With m_bAutoSync true, a failure of this first sync is reported as automatic. OnTimer(1)
// requests the sync at once instead of waiting for the first tick.
void CWexoDlg::Start() {
    m_bAutoSync = true;
    OnTimer(1);
    m_clock.start(1000);
    m_session.Worker().Start();
}

// The menu is parented to the window; the same menu also pops up from the title bar's Settings
// button. Only a plain click (Trigger) on the icon brings the window forward.
void CWexoDlg::BuildTray() {
    m_pTrayMenu = new CWxMenu(this);
    FillTrayMenu(*m_pTrayMenu);
    connect(m_pTrayMenu, &CWxMenuBase::commandChosen, this, &CWexoDlg::OnTrayCommand);
    m_pTray = new QSystemTrayIcon(WxTrayIcon(), this);
    m_pTray->setToolTip(QStringLiteral("Wexo"));
    m_pTray->setContextMenu(m_pTrayMenu);
    connect(m_pTray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason r) {
                if (r == QSystemTrayIcon::Trigger) ShowInFront();
            });
    m_pTray->show();
}

void CWexoDlg::FillTrayMenu(CWxMenu& menu) {
    // Open is the first item and shown in bold.
    QAction* open = menu.AddItem(kTrayOpen, CWxMenuText{Utf8(lpWxTrayOpen)});
    QFont bold = open->font();
    bold.setBold(true);
    open->setFont(bold);
    menu.AddItem(kTrayQuickAdd, CWxMenuText{Utf8(lpWxTrayQuickAdd)});
    menu.AddSeparator();
    menu.AddItem(kTraySync, CWxMenuText{Utf8(lpWxTraySync)});
    menu.AddItem(kTraySettings, CWxMenuText{Utf8(lpWxTraySetting)});
    menu.AddSeparator();
    menu.AddItem(kTrayAbout, CWxMenuText{Utf8(lpWxTrayAbout)});
    menu.AddItem(kTrayLogout, CWxMenuText{Utf8(lpWxTrayLogout)});
    menu.AddSeparator();
    menu.AddItem(kTrayExit, CWxMenuText{Utf8(lpWxTrayExit)});
    menu.AddSeparator();
    menu.AddItem(kTrayImport, CWxMenuText{Utf8(lpWxMenuImport)});
    menu.AddItem(kTrayExport, CWxMenuText{Utf8(lpWxMenuExport)});
}

// Each case forwards to the matching window method; unknown ids are ignored.
void CWexoDlg::OnTrayCommand(int command) {
    switch (command) {
        case kTrayOpen:
            ShowInFront();
            break;
        case kTrayQuickAdd:
            ShowQuickAdd();
            break;
        case kTraySync:
            ManualSync();
            break;
        case kTraySettings:
            RunMenuDialog(m_dialogs.settings);
            break;
        case kTrayAbout:
            RunMenuDialog(m_dialogs.about);
            break;
        case kTrayLogout:
            Logout();
            break;
        case kTrayExit:
            Exit();
            break;
        case kTrayImport:
        case kTrayExport:
            // The open editor is closed first so its pending change lands before the file is read
            // or written; the board refreshes afterwards, and an empty result text leaves the
            // status line as it is.
            RunMenuDialog([this, command](QWidget* parent) {
                m_pListPage->View().CloseEditor();
                const QString text = command == kTrayImport
                                         ? ImportCalendarFile(parent, m_session.Store())
                                         : ExportCalendarFile(parent, m_session.Store());
                m_board->Refresh();
                if (!text.isEmpty()) SetStatusText(text);
            });
            break;
        default:
            break;
    }
}

// Refuses a second menu dialog while one runs, so the same dialog is never opened twice; a missing
// dialog does nothing.
void CWexoDlg::RunMenuDialog(const std::function<void(QWidget*)>& dialog) {
    if (m_bMenuDialogOpen || !dialog) return;
    m_bMenuDialogOpen = true;
    dialog(this);
    m_bMenuDialogOpen = false;
}

// Needs both the icon and a running system tray; closeEvent relies on this to decide between
// hiding and minimising.
bool CWexoDlg::HasTray() const {
    return m_pTray && QSystemTrayIcon::isSystemTrayAvailable();
}

// With 960 by 600: bottom 570, so the panels are 542 high from y 28; left panel at x 1, separator
// at 179, list page at 180 with width 960 - 3 - 178 = 779. The band starts at y 576; the status
// line is 500 wide and ends 12 px left of the sync button, or 4 px left of a shown undo link.
void CWexoDlg::LayOut() {
    const int top = kTitleHeight;
    const int bottom = height() - kStripHeight;
    m_pLeftPanel->setGeometry(1, top, kLeftWidth, bottom - top);
    m_pSeparator->setGeometry(1 + kLeftWidth, top, 1, bottom - top);
    m_pListPage->setGeometry(2 + kLeftWidth, top, width() - 3 - kLeftWidth, bottom - top);
    const int bandTop = height() - 24;
    const QSize sync = m_pSyncButton->size();
    m_pSyncButton->move(width() - 30 - sync.width(), bandTop + (24 - sync.height()) / 2);
    int statusRight = m_pSyncButton->x() - 12;
    if (m_pUndoLink->isVisible()) {
        const int link = m_pUndoLink->sizeHint().width() + 2;
        m_pUndoLink->setGeometry(statusRight - link, bandTop + (24 - 17) / 2, link, 17);
        statusRight -= link + 4;
    }
    m_pStatus->setGeometry(statusRight - 500, bandTop + (24 - 17) / 2, 500, 17);
}

// The strip's stretched background and size grip depend on the width, so the strip is repainted.
void CWexoDlg::resizeEvent(QResizeEvent* event) {
    CWxDialog::resizeEvent(event);
    LayOut();
    update(QRect(0, height() - kStripHeight, width(), kStripHeight));
}

// Draws the strip, the grip 6 px from the corner, and a border on the left, bottom and right from
// the title bar down.
void CWexoDlg::paintEvent(QPaintEvent* event) {
    CWxDialog::paintEvent(event);
    QPainter painter(this);
    const QRect strip(1, height() - kStripHeight, width() - 2, kStripHeight - 1);
    WxDrawStretched(painter, QStringLiteral("statusbar-background"), strip);
    const QSize grip = WxPictureSize(QStringLiteral("size-grip"));
    WxDrawPicture(painter, QStringLiteral("size-grip"),
                  QPoint(width() - grip.width() - 6, height() - grip.height() - 6));
    painter.setPen(QColor(120, 122, 127));
    painter.drawLine(0, kTitleHeight, 0, height() - 1);
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    painter.drawLine(width() - 1, kTitleHeight, width() - 1, height() - 1);
}

// The event is ignored unless Exit or Logout already set m_bEnded, so a user's close never
// destroys the window.
void CWexoDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (m_bEnded) {
        event->accept();
        return;
    }
    // Closing hides; without a tray to bring it back it only minimises.
    if (HasTray()) {
        hide();
    } else {
        showMinimized();
        SetStatusText(Utf8(lpWxNoTray));
    }
}

void CWexoDlg::reject() {}  // Escape never closes the main window

void CWexoDlg::OnTitleButton(CWxTitleBar::Button button) {
    // The popup is placed at the bottom-left corner of the Settings button.
    if (button == CWxTitleBar::Settings) {
        // The tray's commands, also where no tray is.
        m_pTrayMenu->popup(mapToGlobal(TitleBar().ButtonRect(CWxTitleBar::Settings).bottomLeft()));
        return;
    }
    if (button == CWxTitleBar::Close) {
        close();
        return;
    }
    CWxDialog::OnTitleButton(button);
}

// Alt+1 to Alt+8 pick boxes 0 to 7 (Alt+3 gives box 2). Ctrl+Z undoes, Ctrl+N adds a task, Ctrl+F
// opens the search, and Enter opens the current task.
void CWexoDlg::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((event->modifiers() & Qt::AltModifier) && key >= Qt::Key_1 && key <= Qt::Key_8) {
        SelectBox(static_cast<Box>(key - Qt::Key_1));
        return;
    }
    if ((event->modifiers() & Qt::ControlModifier) && key == Qt::Key_Z) {
        UndoLastChange();
        return;
    }
    if ((event->modifiers() & Qt::ControlModifier) && key == Qt::Key_N) {
        // A new task goes to the box shown before a search.
        if (m_pSearch->ShowsResults()) m_pSearch->Close();
        m_pListPage->OnNew();
        return;
    }
    if ((event->modifiers() & Qt::ControlModifier) && key == Qt::Key_F) {
        m_pSearch->Open();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        m_pListPage->View().OpenCurrent();
        return;
    }
    if (key == Qt::Key_Escape) {
        // Escape never closes the window; over its panels it ends a search.
        if (m_pSearch->IsOpen()) m_pSearch->Close();
        return;
    }
    CWxDialog::keyPressEvent(event);
}

// True for the left panel, the list page or any of their descendants in this window, except the
// task list and its children and widgets owned by the search.
bool CWexoDlg::IsPanelWidget(const QObject* watched) const {
    const auto* widget = qobject_cast<const QWidget*>(watched);
    if (!widget || widget->window() != this || (m_pSearch && m_pSearch->Owns(widget))) return false;
    const CMultiListView& view = m_pListPage->View();
    if (widget == &view || view.isAncestorOf(widget)) return false;
    return widget == m_pLeftPanel || m_pLeftPanel->isAncestorOf(widget) || widget == m_pListPage ||
           m_pListPage->isAncestorOf(widget);
}

bool CWexoDlg::eventFilter(QObject* watched, QEvent* event) {
    // The dialog base watches the whole application for its title bar;
    // keys are taken only from the panels around the task list, never from
    // other windows (menus, dialogs) or from the list itself.
    if (event->type() == QEvent::KeyPress && IsPanelWidget(watched)) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
            case Qt::Key_Delete:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                // Buttons keep the arrow and page keys for themselves; Delete is always forwarded.
                if (!qobject_cast<QAbstractButton*>(watched) || key->key() == Qt::Key_Delete) {
                    QApplication::sendEvent(&m_pListPage->View(), event);
                    return true;
                }
                break;
            default:
                break;
        }
    } else if (event->type() == QEvent::Wheel && watched != &m_pListPage->View()) {
        if (watched == m_pListPage) {
            QApplication::sendEvent(m_pListPage->View().viewport(), event);
            return true;
        }
    }
    return CWxDialog::eventFilter(watched, event);
}

// A token from a second start goes into XDG_ACTIVATION_TOKEN before activateWindow, where the
// Wayland platform can use it to take focus.
void CWexoDlg::ShowInFront(const QByteArray& activationToken) {
    if (!activationToken.isEmpty()) qputenv("XDG_ACTIVATION_TOKEN", activationToken);
    if (isMinimized() || !isVisible()) showNormal();
    raise();
    activateWindow();
}

void CWexoDlg::ShowQuickAdd(const QString& text) {
    // Empty text keeps what the quick-add window already holds.
    if (!text.isEmpty()) m_pQuickAdd->SetText(text);
    m_pQuickAdd->ShowInFront();
}

void CWexoDlg::ManualSync() {
    // Marks the sync as manual, so a failure is reported with the manual wording; OnTimer(2)
    // requests it now.
    m_bAutoSync = false;
    OnTimer(2);
}

// Dismisses any search first; the board shows the box with the list page's grouping for that box.
void CWexoDlg::SelectBox(Box box) {
    if (m_pSearch) m_pSearch->Dismiss();
    m_pListPage->SetBox(box);
    m_pLeftPanel->MarkBox(box);
    m_board->Show(box, m_pListPage->CurrentGroupBy(box));
}

void CWexoDlg::RefreshShownBox() {
    m_board->Refresh();
}

// Every call counts a tick, ids 1 and 2 included.
void CWexoDlg::OnTimer(int id) {
    ++m_nSyncTicks;
    ++m_nReminderTicks;
    if (id == 0) {
        // A sync when the local date changed since the last tick (the
        // second 00:00:00 itself may be skipped by a late tick).
        const std::int64_t day = LocalDay();
        // The sync is queued, so it runs after this tick ends; it goes through ManualSync and so
        // is marked manual.
        if (day != m_nLastDay && m_nLastDay != 0) {
            m_nLastDay = day;
            QMetaObject::invokeMethod(this, &CWexoDlg::ManualSync, Qt::QueuedConnection);
        }
        m_nLastDay = day;
    }
    const int done = m_bridge.TakeSyncDone();
    // A report of 0 starts the animation; on a start or manual call any report but 1 starts it
    // too.
    if (done == 0 || ((id == 1 || id == 2) && done != 1)) {
        m_bSyncing = true;
        m_pSyncButton->StartAnimation();
    }
    if (done == 1) {
        m_bSyncing = false;
        m_pSyncButton->StopAnimation();
        UpdateStatusLine();
    }
    if (m_bridge.TakeNewData() == 1) {
        SetStatusText(Utf8(lpWxNewData));
        m_board->Refresh();
        UpdateStatusLine();
    } else if (m_board->Pending()) {
        m_board->Refresh();
    }
    // Fires when the count equals exactly minutes × 60: with 15 minutes, the 900th tick after the
    // last reset. A start, manual or interval sync resets the count.
    const bool interval = m_nSyncMinutes > 0 && m_nSyncTicks == m_nSyncMinutes * 60;
    if (id == 1 || id == 2 || interval) {
        if (interval) m_bAutoSync = true;
        m_nSyncTicks = 0;
        g_hSyncEvent.Set();
        SetStatusText(Utf8(lpWxSyncing));
    }
    // Once per 60 calls: the reminder check and the board's own tick.
    if (m_nReminderTicks >= 60) {
        m_nReminderTicks = 0;
        CheckReminders();
        m_board->Tick();
    }
}

// The time shown is when this runs; a nonzero g_nLastNetError appends the failure text, worded by
// m_bAutoSync.
void CWexoDlg::UpdateStatusLine() {
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm yyyy/MM/dd"));
    QString text = QString::fromStdString(FormatText(lpWxLastUpdate, {now.toStdString()}));
    if (g_nLastNetError != 0)
        text += Utf8(m_bAutoSync ? lpWxLastAutoSyncFailed : lpWxLastManualSyncFailed);
    SetStatusText(text);
}

// Any new status hides the undo link and lays out again, so the status line gets its space back.
void CWexoDlg::SetStatusText(const QString& text) {
    if (m_pUndoLink->isVisible()) {
        m_pUndoLink->hide();
        LayOut();
    }
    m_pStatus->SetText(text);
    m_pStatus->setAccessibleName(text);
}

// The status shows the text part while its accessible name gets the whole note; the link appears
// only when the note has one.
void CWexoDlg::ShowUndoNote(const QString& note) {
    QString text, link;
    UndoKeeper::SplitNote(note, text, link);
    SetStatusText(text);
    m_pStatus->setAccessibleName(note);
    if (link.isEmpty()) return;
    m_pUndoLink->SetText(link);
    m_pUndoLink->setAccessibleName(link);
    m_pUndoLink->show();
    LayOut();
}

void CWexoDlg::UndoLastChange() {
    // An open editor writes its copy back when it closes: it closes first,
    // so that its change is the newest and nothing overwrites the undo.
    if (!m_undo) return;
    m_pListPage->View().CloseEditor();
    const QString text = m_undo->Undo();
    m_board->Refresh();
    SetStatusText(text);
}

QString CWexoDlg::StatusText() const {
    return m_pStatus->Text();
}

// Each id reads its own stored modifier and key pair.
void CWexoDlg::RegisterHotkeys() {
    UserSetting setting;
    LoadUserSetting(setting);
    RegisterHotkey(kHotkeyOpen, setting.wOpenMods, setting.wOpenKey);
    RegisterHotkey(kHotkeyQuickAdd, setting.wQuickAddMods, setting.wQuickAddKey);
    RegisterHotkey(kHotkeySync, setting.wSyncMods, setting.wSyncKey);
}

// Accepts ids 1 to 3 only. The old grab is released first; if that fails the method returns false
// and the old grab stays marked as registered.
bool CWexoDlg::RegisterHotkey(int id, std::uint16_t storedMods, std::uint16_t storedKey) {
    if (id < kHotkeyOpen || id > kHotkeySync) return false;
    const HotkeyChoice choice = RegistrationOf(id, storedMods, storedKey);
    if (m_registered[id]) {
        if (!m_hotkeys.Unregister(id)) return false;
        m_registered[id] = false;
    }
    m_registered[id] = m_hotkeys.Register(id, choice.nMods, choice.nKey);
    return m_registered[id];
}

bool CWexoDlg::CanGrabGlobalKeys() const {
    return m_hotkeys.Available();
}

// m_registered is indexed by hotkey id, so slot 0 is unused.
bool CWexoDlg::HotkeyRegistered(int id) const {
    return id >= 1 && id <= 3 && m_registered[id];
}

// Quick add brings the main window forward before showing its own window.
void CWexoDlg::OnHotkey(int id) {
    switch (id) {
        case kHotkeyOpen:
            ShowInFront();
            break;
        case kHotkeyQuickAdd:
            ShowInFront();
            ShowQuickAdd();
            break;
        case kHotkeySync:
            ManualSync();
            break;
        default:
            break;
    }
}

void CWexoDlg::CheckReminders() {
    // What the reminders show is copied out at once: the records are only
    // good until the next store change.
    struct Due {
        TaskRecord task;
        TaskKey key;
        QString sTitle;
        QStringList lines;
    };
    std::vector<Due> due;
    {
        // The lock is held only while copying; popups and notifications run after it is released,
        // so a popup that stays open does not hold the store.
        std::lock_guard lock(m_session.Store().Mutex());
        std::vector<const TaskRecord*> tasks;
        if (m_reminders->DueReminders(tasks) != WX_OK) return;
        for (const TaskRecord* task : tasks) {
            Due d{*task, KeyOf(*task), QString::fromStdString(task->sTitle), {}};
            std::vector<std::string> lines;
            ReminderLines(*task, lines);
            for (const std::string& line : lines) d.lines << QString::fromStdString(line);
            due.push_back(std::move(d));
        }
    }
    for (const Due& d : due) {
        if (m_dialogs.reminder) m_dialogs.reminder(this, d.task);
        m_notifications.Notify(d.key, d.sTitle, d.lines);
    }
}

// A stored task opens in the box showing it. An unstored key with a second part goes to Today; any
// other unknown key only brings the window forward.
void CWexoDlg::OpenTask(const TaskKey& key) {
    ShowInFront();
    int box = -1;
    {
        std::lock_guard lock(m_session.Store().Mutex());
        TaskRecord* task = nullptr;
        if (m_session.Store().FindTask(key.first, key.second, task) == WX_OK)
            box = BoxShowing(m_session.Store(), *task);
        else if (!key.second.empty())
            box = static_cast<int>(Box::Today);  // today's occurrence, not stored yet
    }
    if (box < 0) return;
    SelectBox(static_cast<Box>(box));
    // Set after SelectBox, so the list already holds the box's tasks.
    m_pListPage->View().SetCurrentKey(key);
}

// Runs once. The placement is saved while the window is still shown, and m_bEnded is set before
// anything that might close the window.
void CWexoDlg::Exit() {
    if (m_bEnded) return;
    m_pListPage->View().CloseEditor();
    SavePlacement(PlacementOf(*this));
    m_bEnded = true;
    m_clock.stop();
    // The session closes the store before this window goes.
    m_undo.reset();
    hide();
    m_pQuickAdd->hide();
    emit ended(MainWindowEnd::Exit);
}

void CWexoDlg::EndSession() {
    Exit();
}

void CWexoDlg::Logout() {
    // The editor is closed before the logout dialog; if the dialog returns false the window stays
    // as it was.
    if (m_bEnded || !m_dialogs.logout) return;
    m_pListPage->View().CloseEditor();
    if (!m_dialogs.logout(this)) return;
    m_bEnded = true;
    m_clock.stop();
    m_undo.reset();
    hide();
    m_pQuickAdd->hide();
    emit ended(MainWindowEnd::Logout);
}

}  // namespace wexo
