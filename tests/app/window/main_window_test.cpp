/*
 * Tests the main window CWexoDlg through a fixture that builds a session over a temporary data
 * folder, with a manual clock, a fixed time zone, an in-memory secret store and its own
 * configuration folder. The fixture then opens the window with dialog callbacks that only count or
 * record what they are asked. Tests move time by setting the clock and calling OnTimer; each call
 * is one tick. They read the outcome back from the status text, the panels and the session's
 * store. The global sync event and the last network error are shared with the window's code, so
 * the fixture resets both on entry and exit. Any task a test seeds must be in the store before
 * Open builds the window.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QListWidget>
#include <QTest>

#include "editor/quick_add.h"
#include "hotkeys.h"
#include "lang/language_table.h"
#include "main_window.h"
#include "notifications.h"
#include "placement.h"
#include "planning_support.h"
#include "search/search_field.h"
#include "search/search_mode.h"
#include "settings/secret_store.h"
#include "settings/session_account.h"
#include "settings/user_setting.h"
#include "sync/net_status.h"
#include "sync_bridge.h"
#include "uikit/wx_bitmap_button.h"
#include "uikit/wx_edit.h"
#include "uikit/wx_menu.h"
#include "uikit/wx_static.h"
#include "view/left_panel.h"
#include "view/multi_list_view.h"
#include "view/schedule_list.h"
#include "window_support.h"

using namespace wexo;
using namespace wexo::test;

namespace {

// Members are built in declaration order, so a member used by a later one's constructor must be
// declared first: m_dir before m_config, m_clock before m_scoped, m_memory before m_secrets. The
// window is only made in Open, so a test can seed the store first.
class MainWindowTest : public testing::Test {
protected:
    MainWindowTest()
        : m_config("XDG_CONFIG_HOME", m_dir.File("config")),
          m_zone("Asia/Shanghai"),
          m_clock(Local(2024, 5, 15, 14, 0, 30)),
          m_scoped(m_clock),
          m_secrets(m_memory) {
        // The QApplication has to exist before any widget or key event; App creates it once per
        // process and hands back the same one on later calls.
        App();
        LoadLanguageTableFromText(0, BuiltinLanguageText());
        SetSessionAccount("ann");
        // Each test starts with no network error; a test sets WX_E_NET_FAILED itself when it wants
        // the next sync to end in failure.
        g_nLastNetError = WX_OK;
        SessionOptions options;
        options.sDataDir = m_dir.File("data");
        options.commandLine.sApiBase = "https://127.0.0.1:9";
        options.report = &bridge;
        session = std::make_unique<Session>(options);
        // StartDataLayer must succeed or every later store call in the test is meaningless, so a
        // failure is reported right here.
        EXPECT_EQ(session->StartDataLayer(), WX_OK);
        session->Store().RelaxDurability();
        // Starting the data layer may raise the sync event; clearing it here means a later IsSet
        // or DrainSyncEvent sees only syncs the test itself caused.
        DrainSyncEvent();
    }
    // The window holds references to the session, bridge, hotkeys and notifications, so it is
    // destroyed first. The session goes next, before the account is cleared and a leftover sync
    // signal is drained for the next test.
    ~MainWindowTest() override {
        window.reset();
        session.reset();
        SetSessionAccount("");
        g_nLastNetError = WX_OK;
        DrainSyncEvent();
    }

    // The settings callback re-sends the same tray command while it is still running, so the
    // once-only test can check that the nested command is ignored.
    void Open() {
        MainWindowDialogs dialogs;
        dialogs.settings = [this](QWidget*) {
            ++settingsRuns;
            window->TrayMenu()->commandChosen(32775);  // a second click while it runs
        };
        // Only the task's key is kept, so a test can compare which tasks were reminded without
        // holding a reference into the store.
        dialogs.reminder = [this](QWidget*, const TaskRecord& task) { reminded.push_back(KeyOf(task)); };
        // Every confirmation is answered yes at once, so no modal dialog stops a test.
        dialogs.confirm = [](QWidget*, const QString&) { return true; };
        window = std::make_unique<CWexoDlg>(*session, bridge, hotkeys, notifications, dialogs);
        window->show();
    }

    // Returns true only when the sync event was set, and consumes it. The tick-counting test
    // depends on this: after one drain, IsSet stays false until the window starts another sync.
    static bool DrainSyncEvent() {
        return g_hSyncEvent.IsSet() && g_hSyncEvent.Wait([] { return true; });
    }

    TempDir m_dir;
    ScopedEnv m_config;
    ScopedTimeZone m_zone;
    ManualClock m_clock;
    ScopedClock m_scoped;
    MemorySecretStore m_memory;
    ScopedSecretStore m_secrets;
    SyncBridge bridge;
    GlobalHotkeys hotkeys;
    ReminderNotifications notifications;
    std::unique_ptr<Session> session;
    std::unique_ptr<CWexoDlg> window;
    int settingsRuns = 0;
    std::vector<TaskKey> reminded;
};

TEST_F(MainWindowTest, shouldShowTheFailedSyncInTheStatusLineByWhoStartedIt) {
    Open();
    // Passing 1 marks the sync as started by the program; the failure text that follows is chosen
    // by this, not by the error.
    window->OnTimer(1);  // the first sync, started by the program
    EXPECT_TRUE(DrainSyncEvent());
    EXPECT_EQ(window->StatusText(), QString::fromUtf8(lpWxSyncing));
    g_nLastNetError = WX_E_NET_FAILED;
    // The error is set before SetSyncDone, because the window reads g_nLastNetError when the next
    // tick picks up the finished sync.
    bridge.SetSyncDone(1);
    window->OnTimer(0);
    EXPECT_TRUE(window->StatusText().startsWith("Last updated at "));
    EXPECT_TRUE(window->StatusText().endsWith(QString::fromUtf8(lpWxLastAutoSyncFailed)));

    // The same failure, now on a sync the user asked for, must switch the suffix from the
    // automatic to the manual message.
    window->ManualSync();
    EXPECT_TRUE(DrainSyncEvent());
    bridge.SetSyncDone(1);
    window->OnTimer(0);
    EXPECT_TRUE(window->StatusText().endsWith(QString::fromUtf8(lpWxLastManualSyncFailed)));
    EXPECT_TRUE(window->StatusText().contains(QDateTime::currentDateTime().toString("yyyy/MM/dd")));

    // With the error cleared, the next finished sync must drop any "failed" wording from the
    // status line.
    g_nLastNetError = WX_OK;
    window->ManualSync();
    bridge.SetSyncDone(1);
    window->OnTimer(0);
    EXPECT_FALSE(window->StatusText().contains("failed"));
}

TEST_F(MainWindowTest, shouldSyncOnTheIntervalsTickAndAtTheDateChange) {
    Open();
    // Five minutes at one tick per second is 300 ticks. The loop runs ticks 1 to 299 with no sync,
    // and the 300th call below starts one.
    window->SetSyncMinutes(5);
    // ManualSync resets the interval count, so the 300 ticks are counted from here and not from
    // when the window opened.
    window->ManualSync();  // restarts the count
    DrainSyncEvent();
    for (int tick = 1; tick < 300; ++tick) {
        window->OnTimer(0);
        ASSERT_FALSE(g_hSyncEvent.IsSet()) << "tick " << tick;
    }
    window->OnTimer(0);
    EXPECT_TRUE(DrainSyncEvent());

    // Midnight, even when the tick of 00:00:00 itself is skipped.
    m_clock.Set(Local(2024, 5, 15, 23, 59, 59));
    window->OnTimer(0);
    DrainSyncEvent();
    // The clock jumps from 23:59:59 to 00:00:01, so no tick ever sees 00:00:00. The sync must come
    // from noticing the changed date, not from matching midnight exactly.
    m_clock.Set(Local(2024, 5, 16, 0, 0, 1));
    window->OnTimer(0);
    // Processing events lets any work the date change queued run before the event is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(DrainSyncEvent());
}

TEST_F(MainWindowTest, shouldMinimiseInsteadOfHidingWithoutATrayAndIgnoreEscape) {
    Open();
    ASSERT_FALSE(window->HasTray());  // no tray host here
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    // Without a tray icon, closing would leave no way back to the window, so close only minimises
    // it and says why in the status line.
    window->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isMinimized());
    EXPECT_EQ(window->StatusText(), QString::fromUtf8(lpWxNoTray));
    window->ShowInFront();
    EXPECT_FALSE(window->isMinimized());
}

TEST_F(MainWindowTest, shouldRunTheSettingsOnceWhileTheyAreOpen) {
    Open();
    // The callback sends the command again while it runs, yet the count is 1, so the nested
    // command did nothing. The second emit below counts 2, which shows the guard is released once
    // the dialog returns.
    emit window->TrayMenu()->commandChosen(32775);
    EXPECT_EQ(settingsRuns, 1);
    emit window->TrayMenu()->commandChosen(32775);
    EXPECT_EQ(settingsRuns, 2);
}

TEST_F(MainWindowTest, shouldShowDueRemindersAtTheirMinute) {
    // The clock starts at 14:00:30, so this reminder at 14:05 is about four and a half minutes
    // away when the window opens.
    ReminderRecord popup{"popup", "absolute", Local(2024, 5, 15, 14, 5), 0, "", ""};
    TaskRecord t;
    t.sId = "pay";
    t.sTitle = "Pay rent";
    t.sAttribute = "next";
    t.vReminders = {&popup};
    ASSERT_EQ(session->Store().AddTask(t, false), WX_OK);
    Open();
    // Checking at 14:00:30 must remind nothing, because the reminder's minute has not come.
    window->CheckReminders();
    EXPECT_TRUE(reminded.empty());
    m_clock.Set(Local(2024, 5, 15, 14, 5, 10));
    // Reminders are checked once every 60 ticks, so 59 ticks at 14:05:10 remind nothing and the
    // 60th finds the 14:05 reminder due.
    for (int i = 0; i < 60; ++i) window->OnTimer(0);  // the 60th tick checks
    ASSERT_EQ(reminded.size(), 1u);
    EXPECT_EQ(reminded[0], (TaskKey{"pay", ""}));
}

TEST_F(MainWindowTest, shouldSwitchBoxesWithAltAndADigit) {
    Open();
    EXPECT_EQ(window->Board().ShownBox(), Box::Today);
    // Alt+3 picks Next. The board, the left panel's mark and the list page must all agree
    // afterwards.
    QTest::keyClick(window.get(), Qt::Key_3, Qt::AltModifier);
    EXPECT_EQ(window->Board().ShownBox(), Box::Next);
    EXPECT_EQ(window->LeftPanel().MarkedBox(), Box::Next);
    EXPECT_EQ(window->ListPage().CurrentBox(), Box::Next);
}

// Arrow keys pressed over the panels move in the task list; keys of other
// windows (the tray menu, a dialog) and of the list itself stay where they
// were pressed.
TEST_F(MainWindowTest, shouldForwardArrowKeysOnlyFromThePanelsAroundTheList) {
    // Both tasks go into Next before Open, so the window loads them when the list is first filled.
    for (const char* id : {"a", "b"}) {
        TaskRecord t;
        t.sId = id;
        t.sTitle = id;
        t.sAttribute = "next";
        ASSERT_EQ(session->Store().AddTask(t, false), WX_OK);
    }
    Open();
    QTest::keyClick(window.get(), Qt::Key_3, Qt::AltModifier);
    CMultiListView& view = window->ListPage().View();
    ASSERT_TRUE(view.SetCurrentKey({"a", ""}));

    // The key goes to whatever has focus inside the left panel, or to the panel itself when
    // nothing there has focus. Either way the panel forwards Down to the list, so "a" moves to
    // "b".
    QTest::keyClick(window->LeftPanel().focusWidget() ? window->LeftPanel().focusWidget()
                                                      : &window->LeftPanel(),
                    Qt::Key_Down);
    EXPECT_EQ(view.CurrentKey(), (TaskKey{"b", ""}));
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_EQ(view.CurrentKey(), (TaskKey{"a", ""}));

    // A list outside the main window must handle its own Down key, and the task list's current row
    // must stay on "a".
    QListWidget other;
    other.addItems({QStringLiteral("one"), QStringLiteral("two")});
    other.setCurrentRow(0);
    other.show();
    QTest::keyClick(&other, Qt::Key_Down);
    EXPECT_EQ(other.currentRow(), 1);
    EXPECT_EQ(view.CurrentKey(), (TaskKey{"a", ""}));
}

TEST_F(MainWindowTest, shouldAddFromQuickAddAndShowTheInboxCount) {
    Open();
    window->ShowQuickAdd(QStringLiteral("Buy milk"));
    EXPECT_TRUE(window->QuickAdd().isVisible());
    EXPECT_EQ(window->QuickAdd().Edit()->text(), "Buy milk");
    // Return adds the typed text as a new task; with no box chosen it lands in the Inbox, which
    // counts 1.
    QTest::keyClick(window->QuickAdd().Edit(), Qt::Key_Return);
    EXPECT_EQ(window->Board().Boxes().Count(Box::Inbox), 1u);
    EXPECT_TRUE(window->QuickAdd().Edit()->text().isEmpty() ||
                window->QuickAdd().Edit()->IsShowingPlaceholder());
    EXPECT_TRUE(window->QuickAdd().isVisible()) << "it stays for the next one";
    // An empty line adds nothing.
    QTest::keyClick(window->QuickAdd().Edit(), Qt::Key_Return);
    EXPECT_EQ(window->Board().Boxes().Count(Box::Inbox), 1u);
    QTest::keyClick(window->QuickAdd().Edit(), Qt::Key_Escape);
    EXPECT_FALSE(window->QuickAdd().isVisible());
}

TEST_F(MainWindowTest, shouldRememberWhereTheWindowWasLeftByExit) {
    Open();
    // A normal window of 900 by 640 is saved; it is well above the 100 by 100 the restore rule
    // asks for.
    window->setGeometry(100, 80, 900, 640);
    QSignalSpy ended(window.get(), &CWexoDlg::ended);
    window->Exit();
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended[0][0].value<MainWindowEnd>(), MainWindowEnd::Exit);
    const WindowPlacement saved = LoadPlacement();
    // A show command of 1 is what the window saves when it was left in its normal state.
    EXPECT_EQ(saved.nShowCmd, 1);
    EXPECT_EQ(saved.normal.size(), QSize(900, 640));

    // The restore rule: not maximised or minimised, more than 100 by 100.
    QWidget probe;
    WindowPlacement placement = saved;
    EXPECT_TRUE(RestorePlacement(probe, placement));
    // Any show command other than the saved 1 must make RestorePlacement refuse the placement.
    placement.nShowCmd = 3;
    EXPECT_FALSE(RestorePlacement(probe, placement));
    placement.nShowCmd = 1;
    // The width of 100 is not more than 100, so this placement is refused although its height is
    // 400.
    placement.normal.setSize(QSize(100, 400));
    EXPECT_FALSE(RestorePlacement(probe, placement));
}

// Ctrl+F from the list opens the search; the field keeps its own keys (a
// Delete there edits the text, never the current task); choosing a box ends
// the search, and so does Ctrl+N, whose new task goes to the box shown.
TEST_F(MainWindowTest, shouldSearchFromCtrlFAndLeaveTheSearchForAChosenBox) {
    // Both titles contain "buy", and only one contains "bread". The searches below can then tell
    // one match from two.
    for (const char* id : {"milk", "bread"}) {
        TaskRecord t;
        t.sId = id;
        t.sTitle = std::string("Buy ") + id;
        t.sAttribute = "next";
        ASSERT_EQ(session->Store().AddTask(t, false), WX_OK);
    }
    Open();
    QTest::keyClick(window.get(), Qt::Key_3, Qt::AltModifier);
    CMultiListView& view = window->ListPage().View();
    ASSERT_TRUE(view.SetCurrentKey({"milk", ""}));

    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
    CSearchField& field = window->Search().Field();
    ASSERT_TRUE(field.isVisible());
    EXPECT_EQ(window->focusWidget(), &field);
    // After "breadx", Left moves the cursor before the x and Delete removes it, leaving "bread".
    // That matches one task, while the store still has both active tasks, so Delete edited the
    // text and trashed nothing.
    QTest::keyClicks(&field, QStringLiteral("breadx"));
    // While the search runs, no box is marked in the left panel.
    EXPECT_TRUE(window->LeftPanel().MarksNoBox());
    QTest::keyClick(&field, Qt::Key_Left);
    QTest::keyClick(&field, Qt::Key_Delete);
    EXPECT_EQ(field.SearchText(), QStringLiteral("bread"));
    EXPECT_EQ(window->Board().Tasks().TaskCount(), 1);
    EXPECT_EQ(session->Store().ActiveTasks().size(), 2u) << "nothing trashed";

    // Escape over the panels ends the search as it does in the field.
    QTest::keyClick(&window->LeftPanel(), Qt::Key_Escape);
    EXPECT_FALSE(field.isVisible());
    EXPECT_EQ(window->Board().ShownBox(), Box::Next);
    EXPECT_FALSE(window->LeftPanel().MarksNoBox());

    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(&field, QStringLiteral("bread"));
    ASSERT_TRUE(window->Board().Searching());
    // Choosing Inbox with Alt+1 ends the search, hides the field and marks Inbox again.
    QTest::keyClick(window.get(), Qt::Key_1, Qt::AltModifier);
    EXPECT_FALSE(field.isVisible());
    EXPECT_FALSE(window->Board().Searching());
    EXPECT_EQ(window->LeftPanel().MarkedBox(), Box::Inbox);
    EXPECT_FALSE(window->LeftPanel().MarksNoBox());

    QTest::keyClick(window.get(), Qt::Key_3, Qt::AltModifier);
    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(&field, QStringLiteral("buy"));
    ASSERT_TRUE(window->Board().Searching());
    // Ctrl+N ends the search first and then opens an editor for a new task in the box that is
    // shown again, Next.
    QTest::keyClick(&view, Qt::Key_N, Qt::ControlModifier);
    EXPECT_FALSE(window->Board().Searching());
    EXPECT_EQ(window->Board().ShownBox(), Box::Next);
    EXPECT_TRUE(view.HasOpenEditor()) << "a new task in Next";
}

}  // namespace

// Every change of one turn of the event loop is one entry: a move out of the
// Trash (two store steps) comes back whole. The status line notes the change
// with an Undo link; Ctrl+Z and the link both take it back.
TEST_F(MainWindowTest, shouldNoteEachChangeAndTakeItBackWithCtrlZOrTheLink) {
    TaskRecord t;
    t.sId = "rent";
    t.sTitle = "Pay rent";
    t.sAttribute = "next";
    ASSERT_EQ(session->Store().AddTask(t, false), WX_OK);
    Open();
    QTest::keyClick(window.get(), Qt::Key_3, Qt::AltModifier);
    const TaskKey key{"rent", ""};
    // The store's mutex is held while the trash set is read.
    const auto inTrash = [this, &key] {
        std::lock_guard lock(session->Store().Mutex());
        return session->Store().TrashTasks().count(key) == 1;
    };

    ASSERT_EQ(window->Commands().Trash(key, true), WX_OK);
    // The undo entry is closed when the event loop turns, so events are processed before the
    // status line is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(window->StatusText(), QStringLiteral("Moved 'Pay rent' to Trash — "));
    ASSERT_TRUE(window->UndoLink()->isVisible());
    EXPECT_EQ(window->UndoLink()->Text(), QStringLiteral("Undo"));
    // The Undo link must end at or left of the sync button's left edge, so the two never overlap.
    EXPECT_LE(window->UndoLink()->geometry().right(), window->SyncButton()->x());

    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(inTrash());
    EXPECT_EQ(window->StatusText(), QStringLiteral("Undone: Moved 'Pay rent' to Trash"));
    EXPECT_FALSE(window->UndoLink()->isVisible());

    DropOutcome outcome;
    // Trashing again and then moving out of the Trash in a later turn gives two entries. The move
    // takes two store steps but forms one entry.
    ASSERT_EQ(window->Commands().Trash(key, true), WX_OK);
    QCoreApplication::processEvents();
    ASSERT_EQ(window->Commands().Move(key, Box::Trash, Box::Someday, outcome), WX_OK);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->StatusText(), QStringLiteral("Moved 'Pay rent' to Someday — "));
    // The link undoes only the latest entry, the move, so the task is back in the Trash. Ctrl+Z
    // then undoes the trashing, and one more Ctrl+Z finds nothing left.
    emit window->UndoLink()->clicked();
    EXPECT_TRUE(inTrash());
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(inTrash());
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window->StatusText(), QStringLiteral("Nothing to undo"));
}
