// The reminder dialog: each row kind, the units a task offers, the checks,
// the five-reminder rule, and the editor's entry that runs it on a task.
#include "dialog_test_support.h"
#include "planning/reminders.h"
#include "planning/text_format.h"
#include "repeat/task_dialogs.h"
#include "uikit/trans_dialog.h"
#include "uikit/wx_edit.h"

using namespace wexo;
using namespace wexo::test;

namespace {

using Dlg = CReminderSetDlg;

// A row as the user reads it: "15 minutes ahead", "on date 2024/05/20 08:30".
QString Shown(const Dlg& dialog, int number) {
    // Visibility is checked relative to the dialog and not on screen, because most tests never
    // show the dialog, and isVisible would then be false for every row. A visible number field
    // marks a relative row; otherwise the row is read as a date row.
    const Dlg::RowControls* row = dialog.Controls(number);
    if (row->pNumber->isVisibleTo(&dialog))
        return row->pNumber->text() + QLatin1Char(' ') + row->pUnit->currentText();
    // A date row reads unit, date, then hour:minute. For example, "on date", "2024/05/20", "08",
    // "30" gives "on date 2024/05/20 08:30".
    return row->pUnit->currentText() + QLatin1Char(' ') + row->pDate->text() + QLatin1Char(' ') +
           row->pHour->text() + QLatin1Char(':') + row->pMinute->text();
}

// Rows come in the order RowNumbers gives them, so a comparison of the joined list also checks the
// dialog's row order.
QStringList ShownRows(const Dlg& dialog) {
    QStringList rows;
    for (int number : dialog.RowNumbers()) rows << Shown(dialog, number);
    return rows;
}

QStringList UnitsOffered(const Dlg& dialog) {
    QStringList units;
    // The first row's combo stands for every row's choices. front() needs at least one row, which
    // the loaded dialogs in these tests always have, since a task without reminders still gets a
    // default row.
    const QComboBox* combo = dialog.Controls(dialog.RowNumbers().front())->pUnit;
    for (int i = 0; i < combo->count(); ++i) units << combo->itemText(i);
    return units;
}

// The task of the tests: starts on Thursday 16 May 2024 at 10:00.
struct ReminderTask {
    // The task's vReminders holds raw pointers, so the records it points at must outlive every
    // dialog that loads this task.
    TaskRecord task;
    // Owns every record that Add puts into the task, keeping the task's pointers valid for the
    // lifetime of this object.
    std::vector<std::unique_ptr<ReminderRecord>> owned;

    // The start lies the day after the clock's now, so relative and date rows both fall in the
    // future.
    ReminderTask() {
        task.sId = "task";
        task.tStartAt = Local(2024, 5, 16, 10, 0);
        task.bAllDay = 0;
    }
    // Appends a reminder for the task id "task" with an empty last field. It returns the new
    // record so a test can alter it after adding.
    ReminderRecord* Add(const char* mode, const char* view, UnixTime t) {
        owned.push_back(
            std::make_unique<ReminderRecord>(ReminderRecord{mode, view, t, 0, "task", ""}));
        task.vReminders.push_back(owned.back().get());
        return owned.back().get();
    }
};

// setCurrentIndex alone does not emit activated, which Qt sends only for user picks. Emitting it
// by hand makes the dialog react as it would to a real choice.
void ChooseUnit(Dlg& dialog, int number, int index) {
    QComboBox* combo = dialog.Controls(number)->pUnit;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

}  // namespace

class ReminderDialogTest : public QObject {
    Q_OBJECT

    // Wednesday 15 May 2024, 14:00:30 in Shanghai.
    ManualClock m_clock{Local(2024, 5, 15, 14, 0) + 30};
    // Members are built in declaration order, so m_clock exists before m_scoped takes it and stays
    // alive until m_scoped is gone.
    ScopedClock m_scoped{m_clock};

private slots:
    // The expected strings in these tests are the English ones from language 0.
    void initTestCase() { UseTexts(0); }

    // The rows show the unit chosen for a relative time. 90 minutes is not a whole number of hours
    // and stays in minutes, 180 becomes 3 hours, and 2880 becomes 2 days.
    void shouldShowEachReminderAsItsRowKind_data() {
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>(
            "minutesBefore");  // relative, or the absolute time's minutes after 2024-05-20 00:00
        QTest::addColumn<QString>("shown");
        QTest::newRow("15 minutes") << "relative" << 15 << "15 minutes ahead";
        QTest::newRow("90 minutes") << "relative" << 90 << "90 minutes ahead";
        QTest::newRow("3 hours") << "relative" << 180 << "3 hours ahead";
        QTest::newRow("48 hours") << "relative" << 48 * 60 << "2 days ahead";
        QTest::newRow("at the start") << "relative" << 0 << "0 minutes ahead";
        // A view that is neither "relative" nor "absolute" is still loaded as a relative row.
        QTest::newRow("other views are relative") << "" << 30 << "30 minutes ahead";
        // 8 * 60 + 30 = 510 minutes after 20 May 00:00 is 08:30 that day.
        QTest::newRow("on a date") << "absolute" << 8 * 60 + 30 << "on date 2024/05/20 08:30";
    }

    void shouldShowEachReminderAsItsRowKind() {
        QFETCH(QString, view);
        QFETCH(int, minutesBefore);
        ReminderTask t;
        // For the "15 minutes" row, this is 10:00 minus 900 seconds, so 09:45 on 16 May.
        const UnixTime time = view == QLatin1String("absolute")
                                  ? Local(2024, 5, 20) + minutesBefore * 60
                                  : t.task.tStartAt - minutesBefore * 60;
        t.Add("popup", view.toUtf8().constData(), time);
        // The e-mail reminder is counted by EmailReminders but gets no row: every expected list
        // holds the popup row alone.
        t.Add("email", "relative", t.task.tStartAt - 3600);
        CTaskReminderLoadSave dialog(nullptr);
        dialog.Load(t.task);
        QTEST(ShownRows(dialog).join(QLatin1Char('|')), "shown");
        QCOMPARE(dialog.EmailReminders(), 1);

        // Reopened after OK, the row reads the same.
        dialog.OnOk();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        std::vector<std::unique_ptr<ReminderRecord>> owned;
        // Save fills owned with the new records the task now points at. owned lives to the end of
        // the test, so the reopened dialog reads valid records.
        QVERIFY(dialog.Save(dialog.result(), t.task, owned));
        CTaskReminderLoadSave reopened(nullptr);
        reopened.Load(t.task);
        QTEST(ShownRows(reopened).join(QLatin1Char('|')), "shown");
    }

    void shouldListRowsInTimeOrderAndOfferTheUnitsTheTaskAllows_data() {
        QTest::addColumn<bool>("hasStart");
        QTest::addColumn<bool>("repeating");
        QTest::addColumn<QString>("units");
        QTest::addColumn<QString>("defaultRow");
        QTest::newRow("ordinary task")
            << true << false << "minutes ahead|hours ahead|days ahead|on date"
            << "10 minutes ahead";
        // A repeating task offers no "on date" unit; only offsets from each start are offered.
        QTest::newRow("repeating task") << true << true << "minutes ahead|hours ahead|days ahead"
                                        << "10 minutes ahead";
        // With no start, the default row is an hour after the clock's 14:00:30. The 30 seconds do
        // not show, giving 15:00.
        QTest::newRow("no start: an hour from now") << false << false << "on date"
                                                    << "on date 2024/05/15 15:00";
    }

    void shouldListRowsInTimeOrderAndOfferTheUnitsTheTaskAllows() {
        QFETCH(bool, hasStart);
        QFETCH(bool, repeating);
        ReminderTask t;
        if (!hasStart) t.task.tStartAt = 0;
        // The comma operator lets one if set both the mode and the cycle.
        if (repeating) t.task.sMode = "daily", t.task.nCycle = 1;
        CTaskReminderLoadSave dialog(nullptr);
        dialog.Load(t.task);
        QTEST(UnitsOffered(dialog).join(QLatin1Char('|')), "units");
        QTEST(ShownRows(dialog).join(QLatin1Char('|')), "defaultRow");
        // Only the ordinary task offers kOnDate at that index. The repeating task's list is
        // shorter, and the no-start task offers "on date" alone.
        if (hasStart && !repeating) {
            // Its date is five minutes before the start.
            ChooseUnit(dialog, 0, Dlg::kOnDate);
            QCOMPARE(Shown(dialog, 0), QStringLiteral("on date 2024/05/16 09:55"));
        }

        // The sorting check below uses relative reminders, which need a start.
        if (!hasStart) return;
        ReminderTask two;
        if (repeating) two.task.sMode = "daily", two.task.nCycle = 1;
        two.Add("popup", "relative", two.task.tStartAt - 600);
        two.Add("popup", "relative", two.task.tStartAt - 86400);
        CTaskReminderLoadSave sorted(nullptr);
        sorted.Load(two.task);
        // The reminders were added as 10 minutes, then one day, but the rows list the earlier
        // reminder time first. 86400 seconds is 1440 minutes, exactly one day, shown as "1 days
        // ahead".
        QCOMPARE(ShownRows(sorted), (QStringList{"1 days ahead", "10 minutes ahead"}));
    }

    void shouldSwitchARowBetweenRelativeAndOnDate() {
        ReminderTask t;
        CTaskReminderLoadSave dialog(nullptr);
        dialog.Load(t.task);
        // Showing the dialog is needed here because the checks below use on-screen visibility.
        dialog.show();
        const Dlg::RowControls* row = dialog.Controls(0);
        ChooseUnit(dialog, 0, Dlg::kOnDate);
        QVERIFY(!row->pNumber->isVisible());
        QVERIFY(row->pDate->isVisible() && row->pHour->isVisible() && row->pMinute->isVisible());
        ChooseUnit(dialog, 0, Dlg::kHours);
        QVERIFY(row->pNumber->isVisible());
        QVERIFY(!row->pDate->isVisible() && !row->pHour->isVisible());
        // The number 10 from the default row survives the trip through "on date" and back, now
        // read in hours.
        QCOMPARE(Shown(dialog, 0), QStringLiteral("10 hours ahead"));
    }

    void shouldAddRowsOnlyUpToFiveRemindersWithTheEmailOnes_data() {
        QTest::addColumn<int>("email");
        QTest::addColumn<int>("maxRows");
        // E-mail reminders use up the shared limit: with 3 of them only 2 popup rows fit, and with
        // 4 only 1.
        QTest::newRow("no e-mail reminder") << 0 << 5;
        QTest::newRow("three e-mail reminders") << 3 << 2;
        QTest::newRow("four e-mail reminders") << 4 << 1;
    }

    void shouldAddRowsOnlyUpToFiveRemindersWithTheEmailOnes() {
        QFETCH(int, email);
        QFETCH(int, maxRows);
        ReminderTask t;
        // Each e-mail reminder gets its own minute before the start: 1, 2, 3 and so on.
        for (int i = 0; i < email; ++i) t.Add("email", "relative", t.task.tStartAt - 60 * (i + 1));
        t.Add("popup", "relative", t.task.tStartAt - 3 * 3600);
        CTaskReminderLoadSave dialog(nullptr);
        dialog.Load(t.task);
        dialog.show();
        QAbstractButton* add = dialog.Controls(0)->pButton;
        const int oneRowHeight = dialog.height();
        // Six clicks exceed any of the limits, so the clicks past the limit must do nothing.
        for (int i = 0; i < 6; ++i) add->click();

        QCOMPARE(dialog.RowCount(), maxRows);
        QCOMPARE(dialog.height() > oneRowHeight, maxRows > 1);  // the dialog grows with its rows
        QVERIFY(!add->isEnabled());
        // Row 0 keeps the loaded 3 hours, and every added row reads 10 hours ahead.
        for (int number : dialog.RowNumbers())
            QCOMPARE(Shown(dialog, number),
                     QStringLiteral("%1 hours ahead").arg(number == 0 ? 3 : 10));

        dialog.OnOk();
        std::vector<std::unique_ptr<ReminderRecord>> owned;
        QVERIFY(dialog.Save(dialog.result(), t.task, owned));
        // Popup rows plus e-mail ones reach kMaxReminders in every data row: 0 + 5, 3 + 2 and 4 +
        // 1.
        QCOMPARE(int(t.task.vReminders.size()), kMaxReminders);
        // With a single row, the only button is row 0's Add button, so there is no row to remove.
        if (maxRows < 2) return;

        // Removing a row makes room for another.
        dialog.Controls(dialog.RowNumbers().back())->pButton->click();
        QCOMPARE(dialog.RowCount(), maxRows - 1);
        QVERIFY(add->isEnabled());
    }

    void shouldNotOpenForATaskWhoseEmailRemindersFillTheFive() {
        ReminderTask t;
        // Five e-mail reminders at 0 to 4 minutes before the start already fill the limit.
        for (int i = 0; i < kMaxReminders; ++i)
            t.Add("email", "relative", t.task.tStartAt - 60 * i);
        QWidget window;
        std::vector<std::unique_ptr<ReminderRecord>> owned;
        // The editor gives up without showing a dialog. No MessageCatcher or WhenShown is set up,
        // so a modal dialog here would block the test.
        const DialogOutcome outcome = EditReminders(&window, t.task, owned, 0);
        QCOMPARE(outcome.nResult, int(QDialog::Rejected));
        QVERIFY(!outcome.bChanged);
        QCOMPARE(int(t.task.vReminders.size()), kMaxReminders);
    }

    void shouldCheckEveryRowAndFocusTheFieldToMend_data() {
        QTest::addColumn<QString>("second");  // the second row: "number", or "date hour minute"
        QTest::addColumn<QString>("focus");   // "" when accepted
        QTest::addColumn<QString>("taken");
        // "|" splits into two empty parts, not three, so the test takes the relative branch and
        // leaves the number empty.
        QTest::newRow("relative, empty") << "|"
                                         << "Number1"
                                         << "";
        // 0 minutes is accepted; taken lists row 0's default 10, then row 1's 0.
        QTest::newRow("relative, 0 at the start") << "0"
                                                  << ""
                                                  << "10 0";
        QTest::newRow("absolute, empty hour") << "2024-05-20||30"
                                              << "Hour1"
                                              << "";
        QTest::newRow("absolute, hour 24") << "2024-05-20|24|00"
                                           << "Hour1"
                                           << "";
        QTest::newRow("absolute, empty minute") << "2024-05-20|08|"
                                                << "Minute1"
                                                << "";
        // An out-of-range minute is accepted and clamped to 59, while hour 24 is refused.
        QTest::newRow("absolute, minute 75 is 59") << "2024-05-20|08|75"
                                                   << ""
                                                   << "10 2024-05-20 08:59";
        QTest::newRow("absolute, 23:59") << "2024-05-20|23|59"
                                         << ""
                                         << "10 2024-05-20 23:59";
    }

    void shouldCheckEveryRowAndFocusTheFieldToMend() {
        QFETCH(QString, second);
        QFETCH(QString, focus);
        QFETCH(QString, taken);
        ReminderTask t;
        CTaskReminderLoadSave dialog(nullptr);
        dialog.Load(t.task);
        dialog.show();
        // Row 0's button adds row 1, the row these cases fill in.
        dialog.Controls(0)->pButton->click();
        const Dlg::RowControls* row = dialog.Controls(1);
        const QStringList parts = second.split(QLatin1Char('|'));
        if (parts.size() == 3) {
            ChooseUnit(dialog, 1, Dlg::kOnDate);
            row->pDate->SetDate(QDate::fromString(parts[0], Qt::ISODate));
            row->pHour->setText(parts[1]);
            row->pMinute->setText(parts[2]);
        } else {
            row->pNumber->setText(parts[0]);
        }
        // The catcher must exist before the click. Its timer then presses OK on any check message
        // inside the message box's own loop, so the click can return.
        MessageCatcher messages;

        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);

        if (focus.isEmpty()) {
            QVERIFY(messages.texts.isEmpty());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QStringList got;
            for (const Dlg::TakenRow& r : dialog.Taken())
                got << (r.bAbsolute ? QDateTime::fromSecsSinceEpoch(r.tTime).toString(
                                          QStringLiteral("yyyy-MM-dd HH:mm"))
                                    : QString::number(r.nNumber));
            QCOMPARE(got.join(QLatin1Char(' ')), taken);
        } else {
            // Exactly one message is expected, with the check text trimmed, and focus goes to the
            // row field named in the data.
            QCOMPARE(messages.texts,
                     QStringList{QString::fromUtf8(lpWxReminderEditCheck).trimmed()});
            QVERIFY(dialog.isVisible());
            QCOMPARE(dialog.focusWidget()->objectName(), focus);
        }
    }

    void shouldReplacePopupRemindersAndKeepEmailOnes_data() {
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>(
            "left");  // the reminders afterwards: mode/view/minutes before the start
        QTest::newRow("OK") << int(QDialog::Accepted) << true
                            << "email/relative/60 popup/relative/90 popup/absolute/-2640";
        // Unset leaves no reminders at all, e-mail ones included.
        QTest::newRow("Unset") << kDialogUnset << true << "";
        QTest::newRow("Cancel") << int(QDialog::Rejected) << false
                                << "popup/relative/15 email/relative/60";
    }

    void shouldReplacePopupRemindersAndKeepEmailOnes() {
        QFETCH(int, result);
        ReminderTask t;
        t.task.sRepeatNo = "";
        t.Add("popup", "relative", t.task.tStartAt - 15 * 60);
        t.Add("email", "relative", t.task.tStartAt - 3600);
        CTaskReminderLoadSave dialog(nullptr);
        dialog.Load(t.task);
        // Row 0 changes from the loaded 15 minutes to 90.
        dialog.Controls(0)->pNumber->setText(QStringLiteral("90"));
        dialog.Controls(0)->pButton->click();
        ChooseUnit(dialog, 1, Dlg::kOnDate);
        dialog.Controls(1)->pDate->SetDate(QDate(2024, 5, 18));
        dialog.Controls(1)->pHour->setText(QStringLiteral("6"));
        dialog.Controls(1)->pMinute->setText(QStringLiteral("0"));
        // Only the accepted case runs OnOk; otherwise the dialog's result stays 0.
        if (result == QDialog::Accepted) dialog.OnOk();
        QCOMPARE(dialog.result(), result == QDialog::Accepted ? result : 0);

        std::vector<std::unique_ptr<ReminderRecord>> owned;
        // Save is given the result from the data rather than the dialog's own. This lets Cancel
        // and Unset be tried without pressing any button.
        QTEST(dialog.Save(result, t.task, owned), "changed");
        QStringList left;
        for (const ReminderRecord* r : t.task.vReminders) {
            left << QStringLiteral("%1/%2/%3")
                        .arg(QString::fromStdString(r->sMode), QString::fromStdString(r->sView))
                        .arg((t.task.tStartAt - r->tTime) / 60);
            // Every record left points at this task and has its sent flag cleared.
            QCOMPARE(r->sTaskId, std::string("task"));
            QCOMPARE(r->bSent, 0);
        }
        QTEST(left.join(QLatin1Char(' ')), "left");
        // Each record handed back in owned is one the task now references.
        for (const auto& r : owned)
            QVERIFY(std::find(t.task.vReminders.begin(), t.task.vReminders.end(), r.get()) !=
                    t.task.vReminders.end());
    }

    void shouldUnsetNothingOnATaskWithoutReminders() {
        ReminderTask t;
        CTaskReminderLoadSave dialog(nullptr);
        dialog.Load(t.task);
        std::vector<std::unique_ptr<ReminderRecord>> owned;
        // Unset on a task with nothing to remove reports no change.
        QVERIFY(!dialog.Save(kDialogUnset, t.task, owned));
    }

    void shouldRunOverTheDimmedWindowWithTheChosenRowInFocus() {
        QWidget window;
        window.resize(800, 600);
        window.show();
        ReminderTask t;
        // Saved reminders copy the task's repeat number; the check at the end reads it back.
        t.task.sRepeatNo = "20240516";
        t.Add("popup", "relative", t.task.tStartAt - 600);
        t.Add("popup", "relative", t.task.tStartAt - 1800);
        QString focused;
        bool dimmed = false;
        // The step must be armed before EditReminders, which blocks in exec until the step presses
        // Return.
        WhenShown<CReminderSetDlg>([&](CReminderSetDlg& dialog) {
            dimmed = window.findChild<CTransDialog*>() != nullptr;
            focused = dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString();
            // The focused field is a line edit, so setting its "text" property replaces the
            // number.
            dialog.focusWidget()->setProperty("text", QStringLiteral("45"));
            QTest::keyClick(&dialog, Qt::Key_Return);
        });
        std::vector<std::unique_ptr<ReminderRecord>> owned;
        // Rows are sorted by time, so the 30-minute reminder is row 0 and the 10-minute one is row
        // 1. Passing 1 puts focus on the second row.
        const DialogOutcome outcome = EditReminders(&window, t.task, owned, 1);

        QVERIFY(dimmed);
        QCOMPARE(focused, QStringLiteral("Number1"));  // the second line: 10 minutes ahead
        QCOMPARE(outcome.nResult, int(QDialog::Accepted));
        QVERIFY(outcome.bChanged);
        QCOMPARE(t.task.vReminders.size(), std::size_t(2));
        // Only the second reminder changes, to 45 minutes before the start; the order of the list
        // stays.
        QCOMPARE(t.task.vReminders[1]->tTime, t.task.tStartAt - 45 * 60);
        QCOMPARE(t.task.vReminders[1]->sRepeatNo, std::string("20240516"));
        QVERIFY(!window.findChild<CTransDialog*>());
    }

    void shouldReachEveryFieldWithTabAndNameItFromTheLanguageTable_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 0;
        QTest::newRow("Simplified Chinese") << 2;
    }

    // The language table is global state, so the test sets its own language and puts English back
    // at the end.
    void shouldReachEveryFieldWithTabAndNameItFromTheLanguageTable() {
        QFETCH(int, language);
        UseTexts(language);
        ReminderTask t;
        CTaskReminderLoadSave dialog(nullptr);
        dialog.Load(t.task);
        dialog.Controls(0)->pButton->click();
        ChooseUnit(dialog, 1, Dlg::kOnDate);
        dialog.show();
        // Key clicks go to the focus widget, so the window must be active first.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.FocusRow(0);
        QStringList visited;
        for (int i = 0; i < 10; ++i) {
            visited << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // Row 0 is relative and row 1 is a date row, so the date, hour and minute fields come
        // before the unit in row 1.
        QCOMPARE(visited, (QStringList{"Number0", "Unit0", "Add0", "Date1", "Hour1", "Minute1",
                                       "Unit1", "Remove1", "Ok", "Cancel"}));
        const Dlg::RowControls* second = dialog.Controls(1);
        // Accessible names carry the row's one-based number, so row 1 is named with 2.
        QCOMPARE(NameOf(second->pHour),
                 QString::fromStdString(FormatText(lpWxReminderAccHour, {2})));
        QCOMPARE(NameOf(second->pUnit),
                 QString::fromStdString(FormatText(lpWxReminderAccUnit, {2})));
        QCOMPARE(NameOf(second->pButton),
                 QString::fromStdString(FormatText(lpWxReminderRemove, {2})));
        QCOMPARE(NameOf(dialog.Controls(0)->pButton), QString::fromUtf8(lpWxReminderAdd));
        // Any widget of this dialog that Tab can reach must have a non-empty accessible name; its
        // object name is printed on failure.
        for (QWidget* w : dialog.findChildren<QWidget*>())
            if ((w->focusPolicy() & Qt::TabFocus) && w->window() == &dialog)
                QVERIFY2(!NameOf(w).isEmpty(), qPrintable(w->objectName()));
        // Restores English for the tests that run after this one.
        UseTexts(0);
    }
};

// Sets TZ before Qt starts, so Local and all shown times use the same zone.
WEXO_DIALOG_TEST_MAIN(ReminderDialogTest)

#include "reminder_dialog_test.moc"
