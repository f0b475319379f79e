#pragma once

#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>
#include <memory>

#include "planning/reminders.h"
#include "session/session.h"
#include "uikit/wx_dialog.h"
#include "uimodel/box_board.h"
#include "view/task_commands.h"

class CWxBitmapButton;
class CWxStatic;
class CWxMenu;

namespace wexo {

class CLeftPanelDlg;
class CScheduleListDlg;
class CQuickAddDlg;
class GlobalHotkeys;
class ReminderNotifications;
class SearchMode;
class SyncBridge;
class UndoKeeper;

// The windows and dialogs the main window runs that live in other parts of
// the program; each may be missing (the command then does nothing).
struct MainWindowDialogs {
    // Asks a yes/no question (the Archive and Empty confirmations).
    std::function<bool(QWidget* parent, const QString& text)> confirm;
    // The logout: its own dialogs and the wipe; true when the session ended
    // for a new login.
    std::function<bool(QWidget* parent)> logout;
    std::function<void(QWidget* parent)> settings;
    std::function<void(QWidget* parent)> about;
    // A reminder popup for a due task, in front. The record is a copy: the
    // store may change while the popup is open.
    std::function<void(QWidget* parent, const TaskRecord& task)> reminder;
    // Reads quick-add text into a task's fields.
    std::function<bool(const std::string& text, TaskRecord& task)> readQuickAddText;
    // The pieces of quick-add text that reading takes, to highlight.
    std::function<std::vector<std::pair<int, int>>(const QString& text)> recognisedQuickAddText;
};

// How a session of the main window ended.
enum class MainWindowEnd { Exit, Logout };

// The program's main window: the left panel with the boxes, the list page
// with the grouped tasks, and a bottom strip with the status line and the
// sync button; the tray icon and its menu, the three global hotkeys, the
// hidden quick-add window, and a one-second clock for the auto-sync, the
// midnight sync, the worker's reports and the reminder check. Closing the
// window hides it (or minimises it when there is no tray to bring it back).
class CWexoDlg : public CWxDialog {
    Q_OBJECT
public:
    CWexoDlg(Session& session, SyncBridge& bridge, GlobalHotkeys& hotkeys,
             ReminderNotifications& notifications, MainWindowDialogs dialogs,
             QWidget* parent = nullptr);
    ~CWexoDlg() override;

    // Starts the clock and the first sync, and the worker.
    void Start();
    // The dialogs of the session (they need the window as their owner).
    void SetDialogs(MainWindowDialogs dialogs);

    // What the tray, the hotkeys and a second start ask for.
    void ShowInFront(const QByteArray& activationToken = QByteArray());
    void ShowQuickAdd(const QString& text = QString());
    void ManualSync();
    void Exit();
    void Logout();
    // Ends the session as Exit does (SIGTERM, the desktop's logout).
    void EndSession();

    // The clock: 0 each second, 1 at the start, 2 for a manual sync.
    void OnTimer(int id);
    void UpdateStatusLine();
    void SetStatusText(const QString& text);
    QString StatusText() const;
    // Shows the box again as a box switch does (after a quick add).
    void RefreshShownBox();
    void SelectBox(Box box);

    // (Re-)registers the three hotkeys from the settings; their results.
    void RegisterHotkeys();
    // One hotkey from its stored pair (the defaults where it is
    // incomplete), the previous grab released; true when it is in force.
    bool RegisterHotkey(int id, std::uint16_t storedMods, std::uint16_t storedKey);
    bool CanGrabGlobalKeys() const;
    bool HotkeyRegistered(int id) const;
    void SetSyncMinutes(int minutes) { m_nSyncMinutes = minutes; }
    bool HasTray() const;

    BoxBoard& Board() { return *m_board; }
    TaskCommands& Commands() { return *m_commands; }
    CLeftPanelDlg& LeftPanel() const { return *m_pLeftPanel; }
    CScheduleListDlg& ListPage() const { return *m_pListPage; }
    CQuickAddDlg& QuickAdd() const { return *m_pQuickAdd; }
    QSystemTrayIcon* Tray() const { return m_pTray; }
    CWxMenu* TrayMenu() const { return m_pTrayMenu; }
    CWxBitmapButton* SyncButton() const { return m_pSyncButton; }
    SearchMode& Search() const { return *m_pSearch; }

    // The check every 60th tick: due popup reminders shown and notified.
    void CheckReminders();

    // Ctrl+Z and the status line's link: the newest change taken back.
    void UndoLastChange();
    CWxStatic* UndoLink() const { return m_pUndoLink; }

signals:
    void ended(MainWindowEnd end);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool IsPanelWidget(const QObject* watched) const;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
    void OnTitleButton(CWxTitleBar::Button button) override;

private:
    void BuildTray();
    void FillTrayMenu(CWxMenu& menu);
    void OnTrayCommand(int command);
    void RunMenuDialog(const std::function<void(QWidget*)>& dialog);
    void LayOut();
    void OnHotkey(int id);
    void OpenTask(const TaskKey& key);
    void ShowUndoNote(const QString& note);

    Session& m_session;
    SyncBridge& m_bridge;
    GlobalHotkeys& m_hotkeys;
    ReminderNotifications& m_notifications;
    MainWindowDialogs m_dialogs;
    std::unique_ptr<BoxBoard> m_board;
    std::unique_ptr<TaskCommands> m_commands;
    std::unique_ptr<ReminderCheck> m_reminders;
    std::unique_ptr<UndoKeeper> m_undo;

    CLeftPanelDlg* m_pLeftPanel = nullptr;
    CScheduleListDlg* m_pListPage = nullptr;
    CWxStatic* m_pStatus = nullptr;
    CWxStatic* m_pUndoLink = nullptr;
    CWxStatic* m_pSeparator = nullptr;
    CWxBitmapButton* m_pSyncButton = nullptr;
    CQuickAddDlg* m_pQuickAdd = nullptr;
    QSystemTrayIcon* m_pTray = nullptr;
    CWxMenu* m_pTrayMenu = nullptr;
    QTimer m_clock;
    SearchMode* m_pSearch = nullptr;

    int m_nSyncTicks = 0;
    int m_nReminderTicks = 0;
    int m_nSyncMinutes = 0;
    bool m_bAutoSync = true;
    bool m_bMenuDialogOpen = false;
    bool m_bSyncing = false;
    bool m_bEnded = false;
    std::int64_t m_nLastDay = 0;
    bool m_registered[4] = {};
};

}  // namespace wexo
