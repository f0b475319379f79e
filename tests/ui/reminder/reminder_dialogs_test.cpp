// The reminder popup and the message window: what they show, what their
// keys and buttons give, and what the popup tells the main window.
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "dialog_test_support.h"
#include "reminder/reminder_dlg.h"
#include "reminder/reminder_text_dlg.h"
#include "store/records.h"
#include "uikit/wx_bitmap_button.h"
#include "uikit/wx_static.h"

namespace {

// Records every key the popup reports, so a test can check that it reported exactly once and with
// which key.
class RecordingHost : public ReminderPopupHost {
public:
    void ReminderDismissed(const TaskKey& key) override { keys.push_back(key); }
    std::vector<TaskKey> keys;
};

// Fills only the id, repeat number, title and start; a start of 0 stands for a task with no start,
// as the date-line test uses it.
TaskRecord MakeTask(const std::string& id, const std::string& repeatNo, const std::string& title,
                    wexo::UnixTime start) {
    TaskRecord task;
    task.sId = id;
    task.sRepeatNo = repeatNo;
    task.sTitle = title;
    task.tStartAt = start;
    return task;
}

// The ways a popup can be closed: the OK button, Enter, Escape or the window closing.
enum class Dismiss { OkButton, Enter, Escape, WindowClose };

// Key clicks go to the dialog itself; WindowClose calls close(), which goes through the dialog's
// close event.
void DoDismiss(CPromptDlg* dialog, Dismiss how) {
    switch (how) {
        case Dismiss::OkButton:
            QTest::mouseClick(dialog->Button(kWxIdOk), Qt::LeftButton);
            break;
        case Dismiss::Enter:
            QTest::keyClick(dialog, Qt::Key_Return);
            break;
        case Dismiss::Escape:
            QTest::keyClick(dialog, Qt::Key_Escape);
            break;
        case Dismiss::WindowClose:
            dialog->close();
            break;
    }
}

}  // namespace

// Registering the enum lets QTest hold it in a data column and QFETCH read it back.
Q_DECLARE_METATYPE(Dismiss)

class ReminderDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void shouldShowTheTitleAndTheLocalStartOfTheTask() {
        // Given a task starting 2023-11-14 22:13 UTC, shown in Shanghai
        wexo::test::ScopedTimeZone zone("Asia/Shanghai");
        // Shanghai is UTC+8, so the start shows as 06:13 on the 15th, with the seconds dropped.
        const TaskRecord task = MakeTask("id-1", "", "Call the plumber", 1700000000);

        CReminderDlg popup(task, nullptr);

        QCOMPARE(popup.windowTitle(), QStringLiteral("Call the plumber"));
        QCOMPARE(popup.MessageText(), QStringLiteral("Call the plumber"));
        QCOMPARE(popup.StartText(), QStringLiteral("2023-11-15 06:13"));
        QVERIFY(popup.Button(kWxIdOk));
        QCOMPARE(popup.Button(kWxIdOk)->text(), QStringLiteral("OK"));
        QVERIFY(!popup.isModal());
    }

    void shouldLeaveOutTheDateLineForATaskWithoutStart() {
        const CReminderDlg withStart(MakeTask("a", "", "Water the plants", 1700000000), nullptr);
        const CReminderDlg without(MakeTask("b", "", "Water the plants", 0), nullptr);

        QCOMPARE(without.StartText(), QString());
        // A task without a start loses exactly kDateHeight of height and keeps a single CWxStatic,
        // the message.
        QCOMPARE(withStart.height() - without.height(), CReminderDlg::kDateHeight);
        QCOMPARE(without.findChildren<CWxStatic*>().size(), 1);
    }

    void shouldShowWhatItWasGivenAfterTheRecordIsGone() {
        auto task = std::make_unique<TaskRecord>(MakeTask("id-7", "20240101", "Pay rent", 0));
        CReminderDlg popup(*task, nullptr);
        // The popup must keep the title and key it was given, so changing and then destroying the
        // record afterwards must not affect what it shows.
        task->sTitle = "changed by a sync";
        task.reset();

        QCOMPARE(popup.TaskTitle(), QStringLiteral("Pay rent"));
        QCOMPARE(popup.Key(), (TaskKey{"id-7", "20240101"}));
    }

    void shouldTellTheHostOnceByKeyAndDeleteItself_data() {
        QTest::addColumn<Dismiss>("how");
        QTest::newRow("OK button") << Dismiss::OkButton;
        QTest::newRow("Enter") << Dismiss::Enter;
        QTest::newRow("Escape") << Dismiss::Escape;
        QTest::newRow("closing the window") << Dismiss::WindowClose;
    }
    void shouldTellTheHostOnceByKeyAndDeleteItself() {
        QFETCH(Dismiss, how);
        RecordingHost host;
        // QPointer becomes null once the dialog is deleted, which lets the test see that it
        // deleted itself.
        QPointer<CReminderDlg> popup = new CReminderDlg(
            MakeTask("task-42", "20240315", "Stand-up meeting", 1700000000), &host);
        popup->show();
        // Key and mouse clicks need the window to be shown and exposed first.
        QVERIFY(QTest::qWaitForWindowExposed(popup));

        DoDismiss(popup, how);

        // Each way of closing must report the task's key, made of its id and repeat number,
        // exactly once.
        QCOMPARE(host.keys, (std::vector<TaskKey>{{"task-42", "20240315"}}));
        // Deletion may happen later in the event loop, so QTRY_VERIFY keeps processing events
        // until the pointer clears.
        QTRY_VERIFY(popup.isNull());
    }

    void shouldAnswerOkOrCancelFromItsButtonsAndKeys_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("result");
        QTest::newRow("OK button") << "ok" << kWxIdOk;
        QTest::newRow("Cancel button") << "cancel" << kWxIdCancel;
        QTest::newRow("Enter presses OK, which has the focus") << "enter" << kWxIdOk;
        QTest::newRow("Tab to Cancel, then Enter") << "tab enter" << kWxIdCancel;
        QTest::newRow("Escape") << "escape" << kWxIdCancel;
        QTest::newRow("closing the window") << "close" << kWxIdCancel;
    }
    void shouldAnswerOkOrCancelFromItsButtonsAndKeys() {
        QFETCH(QString, action);
        QFETCH(int, result);
        CReminderTextDlg dialog(QStringLiteral("Archive the completed tasks?"));
        // -100 matches no button id, so a dialog that never answered would fail the comparison.
        int answer = -100;
        // exec runs its own event loop; this zero-delay timer fires inside that loop, so the
        // clicks happen while the dialog is running.
        QTimer::singleShot(0, &dialog, [&] {
            if (action == "ok") QTest::mouseClick(dialog.Button(kWxIdOk), Qt::LeftButton);
            if (action == "cancel") QTest::mouseClick(dialog.Button(kWxIdCancel), Qt::LeftButton);
            // OK has the focus at first, so Enter presses it; one Tab moves the focus to Cancel.
            if (action == "enter") QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
            if (action == "tab enter") {
                QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
                QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
            }
            if (action == "escape") QTest::keyClick(&dialog, Qt::Key_Escape);
            if (action == "close") dialog.close();
        });

        answer = dialog.exec();

        QCOMPARE(answer, result);
    }

    void shouldShowAWarningWithOkAloneThatEveryWayAcknowledges() {
        MessageAnswerer answerer;
        // The answerer stands in for the user and returns the queued answer.
        answerer.Queue(kWxIdCancel);  // what Escape or the close button give

        const int answer = WxMessageBox(nullptr, QStringLiteral("Password required"),
                                        QStringLiteral("Warning"), WxMessageKind::Warning);

        QCOMPARE(answerer.Seen().size(), size_t(1));
        const MessageAnswerer::Message& seen = answerer.Seen().front();
        QCOMPARE(seen.caption, QStringLiteral("Warning"));
        QCOMPARE(seen.text, QStringLiteral("Password required"));
        QVERIFY(seen.bWarning);
        QVERIFY(!seen.bCancelShown);
        // The warning shows no Cancel button, yet the answer queued for Escape or the close button
        // is passed back unchanged.
        QCOMPARE(answer, kWxIdCancel);
    }

    void shouldEndAWarningWithOkOnEscape() {
        CReminderTextDlg dialog(QStringLiteral("Network connection failed."));
        // With OK alone, Escape ends the dialog with OK instead of Cancel, unlike the plain dialog
        // above.
        dialog.SetOkOnly();
        QTimer::singleShot(0, &dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
        QCOMPARE(dialog.exec(), kWxIdOk);
    }

    void shouldWrapALongMessageAndGrowToShowIt() {
        const QString longText = QStringLiteral(
            "Because you change the user, so the previous user data will be cleared, whether to "
            "continue? Because you change the user, so the previous user data will be cleared.");
        CReminderTextDlg shortOne(QStringLiteral("OK?"));
        CReminderTextDlg longOne(longText);

        // The long text must fit after wrapping, with at least two line breaks; since the width
        // stays at kWidth, the dialog grows in height.
        const CWxStatic::TextLayout layout = longOne.Message()->ComputeTextLayout();
        QVERIFY(layout.bFits);
        QVERIFY(longOne.Message()->Text().count(QLatin1Char('\n')) >= 2);
        QVERIFY(longOne.height() > shortOne.height());
        QCOMPARE(longOne.width(), CReminderTextDlg::kWidth);
    }

    void shouldNameEveryControlForAssistiveTechnology() {
        CReminderDlg popup(MakeTask("a", "", "Buy milk", 1700000000), nullptr);
        CReminderTextDlg text(QStringLiteral("Empty the Trash?"));
        for (QWidget* window : {static_cast<QWidget*>(&popup), static_cast<QWidget*>(&text)}) {
            window->show();
            // Every widget in the focus chain must have an accessible name; a failure names the
            // widget's class.
            for (const auto& [widget, name] : FocusChain(window))
                QVERIFY2(!name.isEmpty(), widget->metaObject()->className());
        }
        // The popup's message label is named by the task's title.
        QCOMPARE(AccessibleName(popup.Message()), QStringLiteral("Buy milk"));
    }
};

WEXO_DIALOG_TEST_MAIN(ReminderDialogsTest)
#include "reminder_dialogs_test.moc"
