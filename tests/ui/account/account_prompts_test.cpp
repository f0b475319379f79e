// The logout prompt in its two modes and the progress dialog of a sync
// before logout, with the push counters set by the test.
#include <QFontMetrics>
#include <QTest>

#include "account/logout_dlg.h"
#include "account/sync_dlg.h"
#include "dialog_test_support.h"
#include "sync/net_status.h"
#include "sync/sync_engine.h"
#include "uikit/gradient_progress.h"
#include "uikit/wx_bitmap_button.h"
#include "uikit/wx_static.h"

namespace {

// Writes the four globals that CSyncDlg reads on each Tick: push total, tasks sent, the failure
// flag and the last network error. A total and sent count of -1 mean the push has not begun, as in
// the first row of shouldEndWhenThePushEnds.
void SetCounters(int total, int sent, int failed, WxResult error) {
    wexo::g_nPushTotal = total;
    wexo::g_nPushDone = sent;
    wexo::g_bPushFailed = failed;
    g_nLastNetError = error;
}

}  // namespace

class AccountPromptsTest : public QObject {
    Q_OBJECT
private slots:
    // Puts the counters back to "not begun" after every test, so that the next CSyncDlg starts
    // from -1 / -1, which shouldEndWhenThePushEnds checks right after show.
    void cleanup() { SetCounters(-1, -1, 0, 0); }

    // Each row pairs a dialog mode and one user action with the value exec() must return. "button
    // N" clicks Button(N); "escape", "enter" and "close" act on the dialog itself.
    void shouldGiveTheIdOfWhatWasChosen_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("result");
        const int first = CLogoutDlg::kFirstQuestion;
        const int failed = CLogoutDlg::kAfterFailedSync;
        QTest::newRow("log out") << first << "button 1" << CLogoutDlg::kLogout;
        QTest::newRow("cancel") << first << "button 2" << CLogoutDlg::kCancel;
        QTest::newRow("sync and log out") << first << "button 3" << CLogoutDlg::kSyncAndLogout;
        // In the first mode every way out that is not a button, Enter included, ends in kCancel
        // rather than in logging out.
        QTest::newRow("Escape cancels") << first << "escape" << CLogoutDlg::kCancel;
        QTest::newRow("Enter cancels") << first << "enter" << CLogoutDlg::kCancel;
        QTest::newRow("closing cancels") << first << "close" << CLogoutDlg::kCancel;
        QTest::newRow("after a failed sync: stay")
            << failed << "button 1" << CLogoutDlg::kStayLoggedIn;
        QTest::newRow("after a failed sync: remove the data")
            << failed << "button 2" << CLogoutDlg::kForceLogout;
        // Nothing is wiped unless a button says so.
        QTest::newRow("after a failed sync: Escape stays")
            << failed << "escape" << CLogoutDlg::kStayLoggedIn;
        QTest::newRow("after a failed sync: closing stays")
            << failed << "close" << CLogoutDlg::kStayLoggedIn;
        QTest::newRow("after a failed sync: Enter stays")
            << failed << "enter" << CLogoutDlg::kStayLoggedIn;
    }
    void shouldGiveTheIdOfWhatWasChosen() {
        QFETCH(int, mode);
        QFETCH(QString, action);
        QFETCH(int, result);
        CLogoutDlg dialog(mode);
        // exec() blocks until the dialog is done, so the action is queued with a zero timer and
        // runs once exec's own event loop is running.
        QTimer::singleShot(0, &dialog, [&] {
            if (action.startsWith("button "))
                QTest::mouseClick(dialog.Button(action.mid(7).toInt()), Qt::LeftButton);
            if (action == "escape") QTest::keyClick(&dialog, Qt::Key_Escape);
            // Enter goes to whichever widget holds the focus, so these rows also show that the
            // focused control does not log out or wipe data.
            if (action == "enter") QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
            if (action == "close") dialog.close();
        });
        QCOMPARE(dialog.exec(), result);
    }

    void shouldShowTheTextsAndButtonsOfEachMode() {
        CLogoutDlg first(CLogoutDlg::kFirstQuestion);
        QCOMPARE(first.windowTitle(), QString::fromUtf8(wexo::lpWxLogoutPrompt));
        QCOMPARE(first.MessageText(), QString::fromUtf8(wexo::lpWxLogoutText));
        QCOMPARE(first.Button(1)->text(), QString::fromUtf8(wexo::lpWxLogout));
        QCOMPARE(first.Button(2)->text(), QString::fromUtf8(wexo::lpWxLogoutCancel));
        QCOMPARE(first.Button(3)->text(), QString::fromUtf8(wexo::lpWxSyncLogout));
        // The sync-and-log-out button has a fixed width of 200.
        QCOMPARE(first.Button(3)->width(), 200);
        // From the right: cancel, log out, sync and log out.
        QVERIFY(first.Button(2)->x() > first.Button(1)->x());
        QVERIFY(first.Button(1)->x() > first.Button(3)->x());
        // The cancel button is the rightmost one, its right edge 10 px inside the window's right
        // edge.
        QCOMPARE(first.Button(2)->x() + first.Button(2)->width(), first.width() - 10);

        CLogoutDlg failed(CLogoutDlg::kAfterFailedSync);
        QCOMPARE(failed.MessageText(), QString::fromUtf8(wexo::lpWxLogoutFail));
        QCOMPARE(failed.Button(1)->text(), QString::fromUtf8(wexo::lpWxLogoutAbort));
        QCOMPARE(failed.Button(2)->text(), QString::fromUtf8(wexo::lpWxLogoutForce));
        // The failed-sync mode has only two buttons, so Button(3) gives null.
        QVERIFY(!failed.Button(3));
        // Wide enough for their texts, and not on top of each other.
        for (int id : {1, 2}) {
            CWxBitmapButton* button = failed.Button(id);
            // Each button must be wider than 56 px and wider than its text drawn in the button's
            // own font.
            QVERIFY(button->width() > 56);
            QVERIFY(QFontMetrics(button->TextFont()).horizontalAdvance(button->text()) <
                    button->width());
        }
        // geometry().right() is x + width - 1, so button 1 must end strictly before button 2
        // begins.
        QVERIFY(failed.Button(1)->geometry().right() < failed.Button(2)->x());
    }

    void shouldEndWhenThePushEnds_data() {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("failed");
        QTest::addColumn<int>("error");
        // 0 means the dialog is still open after one Tick; any other value is the result it must
        // have closed with, and counter is the text it shows.
        QTest::addColumn<int>("result");  // 0: still open
        QTest::addColumn<QString>("counter");
        QTest::newRow("the push has not begun") << -1 << -1 << 0 << 0 << 0 << "";
        QTest::newRow("halfway") << 4 << 2 << 0 << 0 << 0 << "2 / 4";
        QTest::newRow("every task sent") << 4 << 4 << 0 << 0 << kWxIdOk << "4 / 4";
        QTest::newRow("nothing to send") << 0 << 0 << 0 << 0 << kWxIdOk << "0 / 0";
        // A failed task with a network error ends the dialog at once with kFailed, even with only
        // 3 of 4 sent.
        QTest::newRow("a task could not be sent")
            << 4 << 3 << 1 << int(WX_E_NET_FAILED) << CSyncDlg::kFailed << "3 / 4";
        // All four sent but the last request failed, with no failure flag: the dialog stays open.
        QTest::newRow("sent, but the last request failed: the pull may still mend it")
            << 4 << 4 << 0 << int(WX_E_NET_FAILED) << 0 << "4 / 4";
        // The failure flag alone, with no network error left, does not end the dialog either.
        QTest::newRow("a failure cleared by a later request") << 4 << 2 << 1 << 0 << 0 << "2 / 4";
    }
    void shouldEndWhenThePushEnds() {
        QFETCH(int, total);
        QFETCH(int, sent);
        QFETCH(int, failed);
        QFETCH(int, error);
        QFETCH(int, result);
        QFETCH(QString, counter);
        int started = 0;
        // The constructor takes the callback that starts the push; showing the dialog calls it
        // exactly once.
        CSyncDlg dialog([&started] { ++started; });
        dialog.show();
        QCOMPARE(started, 1);
        // Starting the push does not set the counters, so they still read -1 here and only
        // SetCounters below decides the case.
        QCOMPARE(wexo::g_nPushTotal.load(), -1);
        QCOMPARE(wexo::g_nPushDone.load(), -1);
        SetCounters(total, sent, failed, WxResult(error));

        // One Tick reads the globals once and updates the counter text, the bar, and whether the
        // dialog closes.
        dialog.Tick();

        QCOMPARE(dialog.isVisible(), result == 0);
        if (result != 0) QCOMPARE(dialog.result(), result);
        QCOMPARE(dialog.Counter()->Text(), counter);
        // The bar's range is checked only when there is something to send; with a total of 0 or -1
        // it is left alone.
        if (total > 0) {
            QCOMPARE(dialog.Bar()->maximum(), total);
            QCOMPARE(dialog.Bar()->value(), sent);
        }
        // Tick never starts the push again, whatever it sees.
        QCOMPARE(started, 1);
    }

    void shouldLookOnceASecondAndLetTheUserCancel() {
        int started = 0;
        // The start callback sets 2 of 2 sent about 50 ms later, so the dialog first sees a
        // running push and then a finished one.
        CSyncDlg dialog([&started] {
            ++started;
            // The worker reports a little later, as it would.
            QTimer::singleShot(50, [] { SetCounters(2, 2, 0, 0); });
        });
        // No Tick is called by hand: exec() returns kWxIdOk only because the dialog checks the
        // counters by itself while it runs.
        QCOMPARE(dialog.exec(), kWxIdOk);
        QCOMPARE(started, 1);

        // Its counters stay at -1, so the push never ends and only the Cancel button can close it.
        CSyncDlg cancelled([] {});
        QTimer::singleShot(0, &cancelled, [&] {
            QTest::mouseClick(cancelled.Button(kWxIdCancel), Qt::LeftButton);
        });
        QCOMPARE(cancelled.exec(), kWxIdCancel);
    }

    // Every focusable control, in Tab order, of both logout modes and the sync dialog must have a
    // non-empty accessible name; the class name is printed for a control that has none.
    void shouldNameEveryControl() {
        CLogoutDlg first(CLogoutDlg::kFirstQuestion);
        CLogoutDlg failed(CLogoutDlg::kAfterFailedSync);
        CSyncDlg sync([] {});
        for (QWidget* window : {static_cast<QWidget*>(&first), static_cast<QWidget*>(&failed),
                                static_cast<QWidget*>(&sync)}) {
            window->show();
            const auto chain = FocusChain(window);
            QVERIFY(!chain.empty());
            for (const auto& [widget, name] : chain)
                QVERIFY2(!name.isEmpty(), widget->metaObject()->className());
        }
        // The progress bar must be named with the "syncing" text, checked directly on the bar.
        QCOMPARE(AccessibleName(sync.Bar()), QString::fromUtf8(wexo::lpWxSyncing));
    }
};

// Builds the test's main with a fixed time zone and locale and the built-in language table.
WEXO_DIALOG_TEST_MAIN(AccountPromptsTest)
#include "account_prompts_test.moc"
