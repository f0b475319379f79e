// The repeat dialog: each mode's index mappings, its checks, and the
// editor's entry that runs it on a task.
#include <QRadioButton>

#include "dialog_test_support.h"
#include "planning/repeat_rule.h"
#include "repeat/task_dialogs.h"
#include "uikit/trans_dialog.h"
#include "uikit/wx_edit.h"
#include "uikit/wx_static.h"

using namespace wexo;
using namespace wexo::test;

namespace {

using Dlg = CRepeatSetDlg;

// bDays is indexed from Sunday at 0 to Saturday at 6. The result is comma-joined with no leading
// comma, so ",1,3" stored in a task prints as "1,3".
QString DaysOf(const Dlg::State& s) {
    QStringList days;
    for (int d = 0; d < 7; ++d)
        if (s.bDays[d]) days << QString::number(d);
    return days.join(QLatin1Char(','));
}

// An empty mode prints as no rule at all. Otherwise the result is mode/cycle followed by only the
// non-empty fields, in the order day, week, date, month, for example "monthly/1 day=5 week=-1".
QString RuleOf(const TaskRecord& t) {
    if (t.sMode.empty()) return QString();
    QString rule = QString::fromStdString(t.sMode) + QLatin1Char('/') + QString::number(t.nCycle);
    for (const auto& [name, value] : {std::pair{"day", &t.sDay}, std::pair{"week", &t.sWeek},
                                      std::pair{"date", &t.sDate}, std::pair{"month", &t.sMonth}})
        if (!value->empty())
            rule +=
                QStringLiteral(" %1=%2").arg(QLatin1String(name), QString::fromStdString(*value));
    return rule;
}

// An all-day task with no rule, starting at the given time.
TaskRecord TaskStarting(UnixTime start) {
    TaskRecord t;
    t.sId = "task";
    t.tStartAt = start;
    t.bAllDay = 1;
    return t;
}

// A mode chosen from the list, as the user picks it.
void ChooseMode(Dlg& dialog, int mode) {
    // activated is emitted by hand because setCurrentIndex does not send it; the dialog changes
    // its controls only on that signal.
    dialog.ModeCombo()->setCurrentIndex(mode);
    emit dialog.ModeCombo()->activated(mode);
}

void Choose(QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

}  // namespace

class RepeatDialogTest : public QObject {
    Q_OBJECT

    // Wednesday 15 May 2024, 14:00 in Shanghai.
    ManualClock m_clock{Local(2024, 5, 15, 14, 0)};
    // Built after m_clock, so the clock it is given already exists.
    ScopedClock m_scoped{m_clock};

private slots:
    void initTestCase() { UseTexts(0); }
    // Resets the clock before every test so each one starts from the same now.
    void init() { m_clock.Set(Local(2024, 5, 15, 14, 0)); }

    void shouldLoadEachRuleIntoItsModeAndIndices_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("cycle");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("week");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("weekStart");
        QTest::addColumn<int>("wantMode");
        QTest::addColumn<QString>("wantDays");
        QTest::addColumn<bool>("wantByDay");
        QTest::addColumn<int>("wantDayIndex");
        QTest::addColumn<int>("wantWeekIndex");
        QTest::addColumn<int>("wantWeekdayIndex");

        // Without a rule the dialog opens in weekly mode (1) on today's weekday: Wednesday, index
        // 3.
        QTest::newRow("no rule: weekly on today") << "" << 0 << ""
                                                  << ""
                                                  << ""
                                                  << "" << 1 << "3" << true << 0 << 0 << 0;
        QTest::newRow("daily") << "daily" << 3 << ""
                               << ""
                               << ""
                               << "" << 0 << "" << true << 0 << 0 << 0;
        // The leading comma of ",1,3" is skipped, leaving Monday and Wednesday.
        QTest::newRow("weekly") << "weekly" << 2 << ",1,3"
                                << ""
                                << ""
                                << "" << 1 << "1,3" << true << 0 << 0 << 0;
        QTest::newRow("weekend") << "weekly" << 1 << "0,6"
                                 << ""
                                 << ""
                                 << "" << 1 << "0,6" << true << 0 << 0 << 0;
        // Monday to Friday with cycle 1 loads as weekday mode (2). The same days every 2 weeks
        // stay in weekly mode.
        QTest::newRow("weekdays") << "weekly" << 1 << ",1,2,3,4,5"
                                  << ""
                                  << ""
                                  << "" << 2 << "1,2,3,4,5" << true << 0 << 0 << 0;
        QTest::newRow("weekdays every 2 weeks") << "weekly" << 2 << ",1,2,3,4,5"
                                                << ""
                                                << ""
                                                << "" << 1 << "1,2,3,4,5" << true << 0 << 0 << 0;
        // Days of the month are listed from index 0, so day 15 is index 14.
        QTest::newRow("day 15") << "monthly" << 1 << ""
                                << ""
                                << "15"
                                << "" << 3 << "" << true << 14 << 0 << 0;
        // After days 1 to 28 at indices 0 to 27, the list holds the third day from the end, the
        // last but one and the last day. So -3, -2 and -1 map to 28, 29 and 30.
        QTest::newRow("third day from the end") << "monthly" << 1 << ""
                                                << ""
                                                << "-3"
                                                << "" << 3 << "" << true << 28 << 0 << 0;
        QTest::newRow("last but one") << "monthly" << 1 << ""
                                      << ""
                                      << "-2"
                                      << "" << 3 << "" << true << 29 << 0 << 0;
        QTest::newRow("last day") << "monthly" << 1 << ""
                                  << ""
                                  << "-1"
                                  << "" << 3 << "" << true << 30 << 0 << 0;
        // Week -1 maps to week index 4. With Sunday first, Friday (day 5) keeps index 5.
        QTest::newRow("last Friday") << "monthly" << 1 << "5"
                                     << "-1"
                                     << ""
                                     << "Sunday" << 3 << "" << false << 0 << 4 << 5;
        // With Monday first, Sunday (day 0) moves to weekday index 6, and the second week is index
        // 1.
        QTest::newRow("second Sunday, Monday first") << "monthly" << 1 << "0"
                                                     << "2"
                                                     << ""
                                                     << "Monday" << 3 << "" << false << 0 << 1 << 6;
        QTest::newRow("first Monday, Monday first") << "monthly" << 1 << "1"
                                                    << "1"
                                                    << ""
                                                    << "Monday" << 3 << "" << false << 0 << 0 << 0;
        QTest::newRow("yearly") << "yearly" << 1 << ""
                                << ""
                                << "15"
                                << "" << 4 << "" << true << 0 << 0 << 0;
        // A mode the dialog does not know loads as if there were no rule.
        QTest::newRow("unknown mode") << "fortnightly" << 1 << ""
                                      << ""
                                      << ""
                                      << "" << 1 << "3" << true << 0 << 0 << 0;
    }

    void shouldLoadEachRuleIntoItsModeAndIndices() {
        QFETCH(QString, mode);
        QFETCH(int, cycle);
        QFETCH(QString, day);
        QFETCH(QString, week);
        QFETCH(QString, date);
        QFETCH(QString, weekStart);
        TaskRecord t = TaskStarting(Local(2024, 5, 1));
        t.sMode = mode.toStdString();
        t.nCycle = cycle;
        t.sDay = day.toStdString();
        t.sWeek = week.toStdString();
        t.sDate = date.toStdString();

        // The week-start name decides the order of the weekday combo, as the Sunday and Monday
        // rows show.
        CTaskRepeatLoadSave dialog(nullptr, weekStart.toStdString());
        dialog.Load(t);
        const Dlg::State s = dialog.GetState();

        QTEST(s.nMode, "wantMode");
        QCOMPARE(dialog.ModeCombo()->currentIndex(), s.nMode);
        // Without a rule the cycle reads "1" although nCycle is 0.
        QCOMPARE(s.sCycle, mode.isEmpty() ? QStringLiteral("1") : QString::number(cycle));
        QTEST(DaysOf(s), "wantDays");
        QTEST(s.bByDayOfMonth, "wantByDay");
        QTEST(s.nDayIndex, "wantDayIndex");
        QTEST(s.nWeekIndex, "wantWeekIndex");
        QTEST(s.nWeekdayIndex, "wantWeekdayIndex");
    }

    void shouldSaveEachModeAsItsRuleAndReopenTheSame_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("cycle");
        QTest::addColumn<QString>("days");
        QTest::addColumn<bool>("byDay");
        QTest::addColumn<int>("dayIndex");
        QTest::addColumn<int>("weekIndex");
        QTest::addColumn<int>("weekdayIndex");
        QTest::addColumn<QString>("weekStart");
        QTest::addColumn<QString>("rule");

        QTest::newRow("daily") << 0 << "2"
                               << "" << true << 0 << 0 << 0 << ""
                               << "daily/2";
        QTest::newRow("weekly") << 1 << "1"
                                << "1,3" << true << 0 << 0 << 0 << ""
                                << "weekly/1 day=,1,3";
        QTest::newRow("weekend") << 1 << "3"
                                 << "0,6" << true << 0 << 0 << 0 << ""
                                 << "weekly/3 day=0,6";
        // Weekday mode saves Monday to Friday every week, whatever the cycle and toggles say.
        QTest::newRow("weekday, any cycle") << 2 << "0"
                                            << "0,1,2,3,4,5,6" << true << 0 << 0 << 0 << ""
                                            << "weekly/1 day=,1,2,3,4,5";
        QTest::newRow("day 1") << 3 << "1"
                               << "" << true << 0 << 0 << 0 << ""
                               << "monthly/1 date=1";
        // Index 27 is day 28, the last plain day in the list.
        QTest::newRow("day 28") << 3 << "2"
                                << "" << true << 27 << 0 << 0 << ""
                                << "monthly/2 date=28";
        QTest::newRow("third end") << 3 << "1"
                                   << "" << true << 28 << 0 << 0 << ""
                                   << "monthly/1 date=-3";
        QTest::newRow("last but one") << 3 << "1"
                                      << "" << true << 29 << 0 << 0 << ""
                                      << "monthly/1 date=-2";
        QTest::newRow("last day") << 3 << "1"
                                  << "" << true << 30 << 0 << 0 << ""
                                  << "monthly/1 date=-1";
        QTest::newRow("last Friday") << 3 << "1"
                                     << "" << false << 0 << 4 << 5 << "Sunday"
                                     << "monthly/1 day=5 week=-1";
        QTest::newRow("last Sunday, Monday first") << 3 << "1"
                                                   << "" << false << 0 << 4 << 6 << "Monday"
                                                   << "monthly/1 day=0 week=-1";
        QTest::newRow("first Monday, Monday first") << 3 << "1"
                                                    << "" << false << 0 << 0 << 0 << "Monday"
                                                    << "monthly/1 day=1 week=1";
        // A yearly rule takes its day and month from the 29 February start. Month 1 here is
        // February, so the month is counted from 0.
        QTest::newRow("yearly on the start") << 4 << "1"
                                             << "" << true << 0 << 0 << 0 << ""
                                             << "yearly/1 date=29 month=1";
    }

    void shouldSaveEachModeAsItsRuleAndReopenTheSame() {
        QFETCH(int, mode);
        QFETCH(QString, cycle);
        QFETCH(QString, days);
        QFETCH(bool, byDay);
        QFETCH(int, dayIndex);
        QFETCH(int, weekIndex);
        QFETCH(int, weekdayIndex);
        QFETCH(QString, weekStart);
        // The start is 29 February 2024, which the yearly row saves from.
        TaskRecord t = TaskStarting(Local(2024, 2, 29));
        CTaskRepeatLoadSave dialog(nullptr, weekStart.toStdString());
        dialog.Load(t);
        Dlg::State s = dialog.GetState();
        s.nMode = mode;
        s.sCycle = cycle;
        // Clearing the toggles first leaves only the listed days set.
        s.bDays = {};
        for (const QString& d : days.split(QLatin1Char(','), Qt::SkipEmptyParts))
            s.bDays[d.toInt()] = true;
        s.bByDayOfMonth = byDay;
        s.nDayIndex = dayIndex;
        s.nWeekIndex = weekIndex;
        s.nWeekdayIndex = weekdayIndex;
        dialog.SetState(s);
        // The catcher keeps a check message from blocking OnOk; none is expected.
        MessageCatcher messages;
        dialog.OnOk();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(messages.texts.isEmpty());

        QVERIFY(dialog.Save(QDialog::Accepted, t));
        QTEST(RuleOf(t), "rule");

        CTaskRepeatLoadSave reopened(nullptr, weekStart.toStdString());
        reopened.Load(t);
        const Dlg::State again = reopened.GetState();
        QCOMPARE(again.nMode, mode);
        // Only the monthly choice actually used is compared on reopening.
        if (mode == Dlg::kMonthly) {
            QCOMPARE(again.bByDayOfMonth, byDay);
            QCOMPARE(byDay ? again.nDayIndex : again.nWeekIndex, byDay ? dayIndex : weekIndex);
            if (!byDay) QCOMPARE(again.nWeekdayIndex, weekdayIndex);
        }
    }

    void shouldRefuseAnUnusableCycleOrNoDayAndKeepTheDialogOpen_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("cycle");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("message");  // "" when accepted
        QTest::addColumn<QString>("focus");
        const QString cycleCheck = QString::fromUtf8(lpWxRptEditCheck);
        const QString dayCheck = QString::fromUtf8(lpWxRptDayCheck);
        QTest::newRow("daily, empty") << 0 << ""
                                      << "" << cycleCheck << "Cycle";
        QTest::newRow("daily, 0") << 0 << "0"
                                  << "" << cycleCheck << "Cycle";
        // "00" counts as 0 and is refused like it.
        QTest::newRow("weekly, 00") << 1 << "00"
                                    << "3" << cycleCheck << "Cycle";
        QTest::newRow("monthly, empty") << 3 << ""
                                        << "" << cycleCheck << "Cycle";
        QTest::newRow("yearly, 0") << 4 << "0"
                                   << "" << cycleCheck << "Cycle";
        // Weekday mode ignores the cycle, so 0 and empty are both accepted.
        QTest::newRow("weekday, 0") << 2 << "0"
                                    << "1,2,3,4,5"
                                    << ""
                                    << "";
        QTest::newRow("weekday, empty") << 2 << ""
                                        << "1,2,3,4,5"
                                        << ""
                                        << "";
        // Weekly with no day toggled is refused, and focus goes to the toggle named Day3.
        QTest::newRow("weekly, no day") << 1 << "1"
                                        << "" << dayCheck << "Day3";
        QTest::newRow("daily, 5") << 0 << "5"
                                  << ""
                                  << ""
                                  << "";
    }

    void shouldRefuseAnUnusableCycleOrNoDayAndKeepTheDialogOpen() {
        QFETCH(int, mode);
        QFETCH(QString, cycle);
        QFETCH(QString, days);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        // A dialog with no task loaded takes its defaults from the dialog itself.
        Dlg dialog;
        Dlg::State s = dialog.GetState();
        s.nMode = mode;
        s.sCycle = cycle;
        s.bDays = {};
        for (const QString& d : days.split(QLatin1Char(','), Qt::SkipEmptyParts))
            s.bDays[d.toInt()] = true;
        dialog.SetState(s);
        dialog.show();
        MessageCatcher messages;

        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);

        if (message.isEmpty()) {
            QVERIFY(messages.texts.isEmpty());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY(!dialog.isVisible());
        } else {
            QCOMPARE(messages.texts, QStringList{message});
            // The check messages have an empty title.
            QCOMPARE(messages.titles, QStringList{QString()});
            QVERIFY(dialog.isVisible());
            QVERIFY(dialog.focusWidget());
            QCOMPARE(dialog.focusWidget()->objectName(), focus);
        }
    }

    void shouldShowTheControlsOfEachModeAndFitTheDialogToThem_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("cycle");
        QTest::addColumn<bool>("days");
        QTest::addColumn<bool>("monthly");
        QTest::newRow("daily") << 0 << "day(s)" << true << false << false;
        QTest::newRow("weekly") << 1 << "week(s)" << true << true << false;
        QTest::newRow("weekday") << 2 << "week(s)" << false << false << false;
        QTest::newRow("monthly") << 3 << "Month(s)" << true << false << true;
        QTest::newRow("yearly") << 4 << "Year(s)" << true << false << false;
    }

    void shouldShowTheControlsOfEachModeAndFitTheDialogToThem() {
        QFETCH(int, mode);
        QFETCH(bool, cycle);
        QFETCH(bool, days);
        QFETCH(bool, monthly);
        Dlg dialog;
        dialog.show();
        // A fresh dialog opens in weekly mode, so this is the height of the cycle and day rows.
        const int weeklyHeight = dialog.height();
        ChooseMode(dialog, mode);

        QTEST(dialog.UnitLabel()->Text(), "unit");
        QCOMPARE(dialog.CycleEdit()->isVisible(), cycle);
        QCOMPARE(dialog.DayToggle(0)->isVisible(), days);
        QCOMPARE(dialog.ByDayOfMonth()->isVisible(), monthly);
        QCOMPARE(dialog.WeekCombo()->isVisible(), monthly);
        QVERIFY(dialog.EndButton()->isVisible());
        // Every visible child must lie inside the dialog, so the dialog has been resized to fit
        // the shown rows.
        for (QWidget* w : dialog.findChildren<QWidget*>())
            if (w->isVisible() && w != &dialog)
                QVERIFY2(dialog.rect().contains(QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size())),
                         qPrintable(w->objectName()));
        // Weekly shows 2 rows of controls. Daily and yearly show 1, weekday 0, and monthly 1 + 2 =
        // 3, so only monthly is taller.
        const int rows = (cycle ? 1 : 0) + (days ? 1 : 0) + (monthly ? 2 : 0);
        QCOMPARE(dialog.height() > weeklyHeight, rows > 2);
        QCOMPARE(dialog.height() < weeklyHeight, rows < 2);
    }

    void shouldEmptyAWeekdayListWhenGoingBackToWeekly() {
        TaskRecord t = TaskStarting(Local(2024, 5, 1));
        t.sMode = "weekly";
        t.nCycle = 1;
        t.sDay = ",1,2,3,4,5";
        CTaskRepeatLoadSave dialog(nullptr, "");
        dialog.Load(t);
        // Monday to Friday every week loads as weekday mode.
        QCOMPARE(dialog.Mode(), int(Dlg::kWeekday));

        ChooseMode(dialog, Dlg::kWeekly);
        // Going back to weekly resets the days to today alone, not to Monday to Friday.
        QCOMPARE(DaysOf(dialog.GetState()), QStringLiteral("3"));  // today's weekday
        // WeekdayText uses the stored form with a leading comma.
        QCOMPARE(dialog.WeekdayText(), QStringLiteral(",3"));
    }

    void shouldSaveMondayToFridayFromWeekdayModeWhateverTheToggles() {
        TaskRecord t = TaskStarting(Local(2024, 5, 1));
        t.sMode = "weekly";
        t.nCycle = 2;
        t.sDay = ",3";
        CTaskRepeatLoadSave dialog(nullptr, "");
        dialog.Load(t);
        ChooseMode(dialog, Dlg::kWeekday);
        dialog.OnOk();
        QVERIFY(dialog.Save(dialog.result(), t));
        // Weekday mode replaces the Wednesday-every-2-weeks rule with Monday to Friday every week.
        QCOMPARE(RuleOf(t), QStringLiteral("weekly/1 day=,1,2,3,4,5"));
    }

    void shouldKeepTheTwoMonthlyChoicesInStep_data() {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("byDay");
        QTest::addColumn<int>("dayIndex");
        QTest::addColumn<int>("weekIndex");
        QTest::addColumn<int>("weekdayIndex");
        // The start is in May 2024, a month of 31 days.
        QTest::newRow("day 18") << "DayOfMonth" << 17 << true << 17 << 2 << 3;
        QTest::newRow("last day") << "DayOfMonth" << 30 << true << 30 << 4 << 2;
        QTest::newRow("second week") << "Week" << 1 << false << 7 << 1 << 0;
        QTest::newRow("last week") << "Week" << 4 << false << 25 << 4 << 0;
        QTest::newRow("last Saturday") << "Weekday" << 6 << false << 30 << 4 << 6;
    }

    void shouldKeepTheTwoMonthlyChoicesInStep() {
        QFETCH(QString, combo);
        QFETCH(int, index);
        TaskRecord t = TaskStarting(Local(2024, 5, 6));
        t.sMode = "monthly";
        t.nCycle = 1;
        t.sWeek = "-1";
        t.sDay = "0";
        CTaskRepeatLoadSave dialog(nullptr, "");
        // The task is loaded with the last Sunday of the month.
        dialog.Load(t);  // the last Sunday: week 4, weekday 0
        // The other combo of the by-weekday pair is set first, so the result depends on known
        // values of both.
        if (combo == QLatin1String("Weekday")) Choose(dialog.WeekCombo(), 4);
        if (combo == QLatin1String("Week")) Choose(dialog.WeekdayCombo(), 0);
        // The combo under test is found by its object name from the data.
        Choose(dialog.findChild<QComboBox*>(combo), index);

        const Dlg::State s = dialog.GetState();
        QTEST(s.bByDayOfMonth, "byDay");
        QTEST(s.nDayIndex, "dayIndex");
        QTEST(s.nWeekIndex, "weekIndex");
        QTEST(s.nWeekdayIndex, "weekdayIndex");
        // Whichever monthly choice is not in use is drawn inactive.
        QCOMPARE(dialog.DayOfMonthCombo()->HasInactiveLook(), !s.bByDayOfMonth);
        QCOMPARE(dialog.WeekCombo()->HasInactiveLook(), s.bByDayOfMonth);
    }

    void shouldChooseTheWeekdayOfMonthWhenItsComboIsUsedFromTheKeyboard() {
        Dlg dialog;
        ChooseMode(dialog, Dlg::kMonthly);
        dialog.show();
        QVERIFY(dialog.ByDayOfMonth()->isChecked());
        // Changing the weekday combo from the keyboard is enough to select the by-weekday option,
        // and vice versa for the day combo.
        QTest::keyClick(dialog.WeekdayCombo(), Qt::Key_Down);
        QVERIFY(dialog.ByDayOfWeek()->isChecked());
        QVERIFY(dialog.DayOfMonthCombo()->HasInactiveLook());
        QTest::keyClick(dialog.DayOfMonthCombo(), Qt::Key_Down);
        QVERIFY(dialog.ByDayOfMonth()->isChecked());
        QVERIFY(!dialog.DayOfMonthCombo()->HasInactiveLook());
    }

    void shouldOfferEndDatesFromTheLaterOfStartAndTodayAndRemoveThem() {
        TaskRecord t = TaskStarting(Local(2024, 5, 1));
        t.sMode = "daily";
        t.nCycle = 1;
        t.tEndsOn = Local(2024, 6, 30, 23, 59);
        CTaskRepeatLoadSave dialog(nullptr, "");
        dialog.Load(t);
        // Today, 15 May, is later than the 1 May start, so the end calendar starts at today.
        QCOMPARE(dialog.StartLabel()->Text(), QStringLiteral("2024/05/01 -"));
        QCOMPARE(dialog.EndButton()->Date(), QDate(2024, 6, 30));
        QCOMPARE(dialog.EndButton()->Calendar()->minimumDate(), QDate(2024, 5, 15));
        dialog.OnOk();
        QVERIFY(dialog.Save(dialog.result(), t));
        // Only the end date is kept: 30 June 23:59 is saved as 30 June at local midnight.
        QCOMPARE(t.tEndsOn, Local(2024, 6, 30));

        QTest::mouseClick(dialog.ClearEndButton(), Qt::LeftButton);
        QVERIFY(!dialog.EndButton()->HasDate());
        QCOMPARE(dialog.EndButton()->text(), QStringLiteral("End Time"));
        // Save is called with Accepted directly, without another OnOk, once the end date is
        // cleared; an empty end saves as 0.
        QVERIFY(dialog.Save(QDialog::Accepted, t));
        QCOMPARE(t.tEndsOn, 0);

        TaskRecord later = TaskStarting(Local(2024, 7, 2));
        later.tEndsOn = kNoRuleEnd;
        CTaskRepeatLoadSave second(nullptr, "");
        second.Load(later);
        // kNoRuleEnd loads as no end date.
        QVERIFY(!second.EndButton()->HasDate());
        // A 2 July start is later than today, so the calendar starts on the start date.
        QCOMPARE(second.EndButton()->Calendar()->minimumDate(), QDate(2024, 7, 2));
    }

    void shouldRunOverTheDimmedWindowAndApplyTheResult_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("hadRule");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<int>("reminders");
        // Accepting a daily rule leaves one reminder: the date reminder is dropped and the
        // relative one stays.
        QTest::newRow("OK") << "Ok" << true << int(QDialog::Accepted) << true << "daily/2" << 1;
        QTest::newRow("OK on a new rule")
            << "Ok" << false << int(QDialog::Accepted) << true << "daily/2" << 1;
        // Cancel keeps the old rule and both reminders.
        QTest::newRow("Cancel") << "Cancel" << true << int(QDialog::Rejected) << false
                                << "weekly/1 day=,4" << 2;
        // Unset removes the rule but keeps both reminders; with no rule to remove it reports no
        // change.
        QTest::newRow("Unset") << "Unset" << true << kDialogUnset << true << "" << 2;
        QTest::newRow("Unset without a rule")
            << "Unset" << false << kDialogUnset << false << "" << 2;
    }

    void shouldRunOverTheDimmedWindowAndApplyTheResult() {
        QFETCH(QString, button);
        QFETCH(bool, hadRule);
        QWidget window;
        window.resize(800, 600);
        window.show();
        TaskRecord t = TaskStarting(Local(2024, 5, 16, 9, 0));
        if (hadRule) {
            t.sMode = "weekly";
            t.nCycle = 1;
            // 16 May 2024 is a Thursday, weekday 4.
            t.sDay = ",4";
        }
        // Both reminders live on the stack and outlive EditRepeat, which only rearranges the
        // pointers in the task.
        ReminderRecord relative{"popup", "relative", t.tStartAt - 600, 0, "task", ""};
        ReminderRecord absolute{"popup", "absolute", Local(2024, 5, 20, 8, 0), 0, "task", ""};
        t.vReminders = {&relative, &absolute};

        bool dimmed = false;
        // The step runs while EditRepeat waits in exec, after the overlay is up.
        WhenShown<CRepeatSetDlg>([&](CRepeatSetDlg& dialog) {
            auto* overlay = window.findChild<CTransDialog*>();
            // The overlay must be shown and cover the whole window.
            dimmed = overlay && overlay->isVisible() && overlay->geometry() == window.rect();
            ChooseMode(dialog, Dlg::kDaily);
            dialog.CycleEdit()->setText(QStringLiteral("2"));
            // The button is found by its object name: "Ok", "Cancel" or "Unset".
            QTest::mouseClick(dialog.findChild<QAbstractButton*>(button), Qt::LeftButton);
        });
        const DialogOutcome outcome = EditRepeat(&window, t);

        QVERIFY(dimmed);
        QVERIFY2(!window.findChild<CTransDialog*>(), "the overlay goes with the dialog");
        QTEST(outcome.nResult, "result");
        QTEST(outcome.bChanged, "changed");
        QTEST(RuleOf(t), "rule");
        QTEST(int(t.vReminders.size()), "reminders");
        // In every case the relative reminder stays first.
        QCOMPARE(t.vReminders.front(), &relative);
    }

    void shouldNotOpenForATaskWithoutStartOrAnOccurrence() {
        QWidget window;
        TaskRecord noStart = TaskStarting(0);
        // A task with no start is refused without a dialog.
        QCOMPARE(EditRepeat(&window, noStart).nResult, int(QDialog::Rejected));
        TaskRecord occurrence = TaskStarting(Local(2024, 5, 15, 9, 0));
        // A task carrying a repeat number is refused too, and leaves no modal widget behind.
        occurrence.sRepeatNo = "20240515";
        const DialogOutcome outcome = EditRepeat(&window, occurrence);
        QCOMPARE(outcome.nResult, int(QDialog::Rejected));
        QVERIFY(!outcome.bChanged);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void shouldReachEveryFieldWithTabAndAnswerEnterAndEscape() {
        Dlg dialog;
        ChooseMode(dialog, Dlg::kMonthly);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.ModeCombo()->setFocus(Qt::TabFocusReason);
        QStringList visited;
        for (int i = 0; i < 10; ++i) {
            visited << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // In monthly mode, Tab goes through the day-of-month option before its day, week and
        // weekday combos.
        QCOMPARE(visited, (QStringList{"Mode", "Cycle", "ByDayOfMonth", "DayOfMonth", "Week",
                                       "Weekday", "EndDate", "ClearEndDate", "Ok", "Cancel"}));

        dialog.CycleEdit()->setFocus(Qt::TabFocusReason);
        // Return in the cycle field accepts the dialog, since the default cycle passes the check.
        QTest::keyClick(dialog.CycleEdit(), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        Dlg second;
        second.show();
        QVERIFY(QTest::qWaitForWindowActive(&second));
        second.CycleEdit()->setFocus(Qt::TabFocusReason);
        // Escape rejects the dialog and hides it.
        QTest::keyClick(second.CycleEdit(), Qt::Key_Escape);
        QCOMPARE(second.result(), int(QDialog::Rejected));
        QVERIFY(!second.isVisible());
    }

    void shouldNameEveryFieldFromTheLanguageTable_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 0;
        QTest::newRow("Simplified Chinese") << 2;
    }

    void shouldNameEveryFieldFromTheLanguageTable() {
        QFETCH(int, language);
        // Changes the global language table; English is put back at the end of the test.
        UseTexts(language);
        Dlg dialog;
        // Every widget of this dialog that Tab can reach needs an accessible name. The object and
        // class names are printed on failure.
        for (QWidget* w : dialog.findChildren<QWidget*>())
            if ((w->focusPolicy() & Qt::TabFocus) && w->window() == &dialog)
                QVERIFY2(!NameOf(w).isEmpty(),
                         qPrintable(w->objectName() + " " + w->metaObject()->className()));
        // The cycle field and the mode combo take their names through FieldName from their label
        // texts.
        QCOMPARE(NameOf(dialog.CycleEdit()), FieldName(lpWxRptstcEvery));
        QCOMPARE(NameOf(dialog.ModeCombo()), FieldName(lpWxRptstcMode));
        QCOMPARE(NameOf(dialog.EndButton()), QString::fromUtf8(lpWxRptSetEndTime));
        QCOMPARE(NameOf(dialog.DayToggle(1)), QString::fromUtf8(lpWxRptShortMon));
        QCOMPARE(NameOf(dialog.WeekdayCombo()), QString::fromUtf8(lpWxRptDayOfWeek));
        QVERIFY(!NameOf(dialog.CycleEdit()).endsWith(QChar(0xFF1A)));
        // Restores English for the tests that follow.
        UseTexts(0);
    }
};

// Runs every test in the Asia/Shanghai time zone, which Local and the expected dates rely on.
WEXO_DIALOG_TEST_MAIN(RepeatDialogTest)

#include "repeat_dialog_test.moc"
