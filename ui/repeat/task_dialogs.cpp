/*
 * Loads the repeat and reminder dialogs from a task, and writes their results back into it. Each
 * Load turns the task's rule text or reminder times into the dialog's control values. Each Save
 * does the reverse, so the number mappings in the two halves must stay inverses of each other.
 * EditRepeat and EditReminders run the sequence a caller needs: check the task, construct the
 * dialog, Load, exec with the parent dimmed, then Save.
 */
#include "repeat/task_dialogs.h"

#include <algorithm>

#include "planning/local_time.h"
#include "planning/reminders.h"
#include "planning/repeat_rule.h"
#include "uikit/trans_dialog.h"

namespace wexo {

namespace {

// Seconds per relative unit, indexed by a row's unit: minutes, hours, days.
constexpr std::int64_t kUnitSeconds[] = {60, 3600, 86400};

// Mon–Fri as the rule text counts it: five elements from 1 to 5, none 0 or 6.
bool IsWorkdayList(const std::vector<int>& days) {
    // Duplicates count twice, so only the two counts decide. {1,2,3,4,5} gives 5 and 0, which is
    // true. {0,1,2,3,4,5} has a weekend day, which is false.
    const auto workdays =
        std::count_if(days.begin(), days.end(), [](int d) { return d >= 1 && d <= 5; });
    const auto weekend =
        std::count_if(days.begin(), days.end(), [](int d) { return d == 0 || d == 6; });
    return workdays == 5 && weekend == 0;
}

void SetRowTime(UnixTime t, CReminderSetDlg::RowValue& row) {
    LocalTime local;
    // On a failed conversion the row keeps the values it already had, such as the defaults it was
    // copied from.
    if (ToLocalTime(t, local) != WX_OK) return;
    row.date = QDate(local.nYear, local.nMonth, local.nDay);
    // Zero-padded to two digits: hour 7 gives "07".
    row.sHour = QStringLiteral("%1").arg(local.nHour, 2, 10, QLatin1Char('0'));
    row.sMinute = QStringLiteral("%1").arg(local.nMinute, 2, 10, QLatin1Char('0'));
}

}  // namespace

CTaskRepeatLoadSave::CTaskRepeatLoadSave(QWidget* parent, const std::string& weekStart)
    : CRepeatSetDlg(parent) {
    SetWeekStart(weekStart);
}

void CTaskRepeatLoadSave::Load(const TaskRecord& task) {
    // The start date is set before SetState, because the dialog uses it for the start label and
    // the earliest end date.
    SetStartDate(LocalDate(task.tStartAt));
    State state;
    state.endDate = HasRuleEnd(task) ? LocalDate(task.tEndsOn) : QDate();
    // No rule: the dialog opens weekly, on today's weekday. QDate::dayOfWeek() is 1 for Monday
    // through 7 for Sunday, so % 7 puts Sunday at 0, matching bDays.
    if (task.sMode.empty()) {
        const QDate today = LocalToday();
        if (today.isValid()) state.bDays[today.dayOfWeek() % 7] = true;
        SetState(state);
        return;
    }
    state.sCycle = QString::number(task.nCycle);
    if (task.sMode == "daily") {
        state.nMode = kDaily;
    } else if (task.sMode == "monthly") {
        state.nMode = kMonthly;
        if (!task.sDate.empty()) {
            const int k = RuleNumber(task.sDate);
            state.bByDayOfMonth = true;
            // A negative day counts from the month's end: -1 gives 30 (last day) and -3 gives 28
            // (third end). A positive day gives its own number minus one: 1 gives 0.
            state.nDayIndex = k < 0 ? k + 31 : k - 1;
        } else {
            state.bByDayOfMonth = false;
            const int digit = RuleNumber(task.sDay);
            // The rule's digit is 0 for Sunday. When the list starts on Monday it shifts by six: 0
            // (Sunday) gives 6 and 1 (Monday) gives 0.
            state.nWeekdayIndex = WeekStartsMonday() ? (digit + 6) % 7 : digit;
            const int week = RuleNumber(task.sWeek);
            // A week of -1 is the last week. Otherwise 1..4 become indexes 0..3.
            state.nWeekIndex = week == -1 ? kLastWeek : week - 1;
        }
    } else if (task.sMode == "yearly") {
        state.nMode = kYearly;
    } else {
        // Any mode not matched above is read as weekly. Days outside 0..6 are ignored.
        const std::vector<int> days = ReadWeekdayList(task.sDay);
        for (int day : days)
            if (day >= 0 && day <= 6) state.bDays[day] = true;
        state.nMode =
            task.sMode == "weekly" && task.nCycle == 1 && IsWorkdayList(days) ? kWeekday : kWeekly;
        // A list with no readable day still gets today, so weekly mode never opens with no day on.
        if (std::none_of(state.bDays.begin(), state.bDays.end(), [](bool on) { return on; })) {
            const QDate today = LocalToday();
            if (today.isValid()) state.bDays[today.dayOfWeek() % 7] = true;
        }
    }
    SetState(state);
}

bool CTaskRepeatLoadSave::Save(int result, TaskRecord& task) const {
    if (result == kDialogUnset) {
        // Unset on a task with no rule changes nothing.
        if (task.sMode.empty()) return false;
        ClearRule(task);
        return true;
    }
    if (result != QDialog::Accepted) return false;
    const State state = GetState();
    // The rule is rebuilt from empty, so fields the new mode does not use do not survive from the
    // old rule.
    ClearRule(task);
    task.nCycle = Cycle();
    task.tEndsOn = 0;
    // With no valid end date, tEndsOn stays 0.
    if (state.endDate.isValid()) LocalMidnightOf(state.endDate, task.tEndsOn);
    switch (state.nMode) {
        case kDaily:
            task.sMode = "daily";
            break;
        case kWeekly:
            task.sMode = "weekly";
            task.sDay = WeekdayText().toStdString();
            break;
        case kWeekday:
            task.sMode = "weekly";
            // The weekday mode is stored as weekly with cycle 1. This is the pattern Load
            // recognises as kWeekday.
            task.nCycle = 1;
            task.sDay = WeekdayText().toStdString();
            break;
        case kMonthly:
            task.sMode = "monthly";
            if (state.bByDayOfMonth) {
                // This is the inverse of Load. Indexes 28..30 give -3..-1, and 0 gives "1".
                task.sDate = std::to_string(state.nDayIndex >= 28 ? state.nDayIndex - 31
                                                                  : state.nDayIndex + 1);
            } else {
                task.sWeek =
                    state.nWeekIndex == kLastWeek ? "-1" : std::to_string(state.nWeekIndex + 1);
                // This is the inverse of Load's shift: index 6 gives 0 (Sunday) and 0 gives 1
                // (Monday).
                task.sDay = std::to_string(WeekStartsMonday() ? (state.nWeekdayIndex + 1) % 7
                                                              : state.nWeekdayIndex);
            }
            break;
        case kYearly: {
            task.sMode = "yearly";
            const QDate start = StartDate();
            // Months are stored from zero: a March start gives "2".
            task.sMonth = std::to_string(start.month() - 1);
            task.sDate = std::to_string(start.day());
            break;
        }
    }
    // A rule was set, so the absolute reminders are removed. The reminder Load reads any left over
    // by distance to the start.
    DropAbsoluteReminders(task);
    return true;
}

CTaskReminderLoadSave::CTaskReminderLoadSave(QWidget* parent) : CReminderSetDlg(parent) {}

void CTaskReminderLoadSave::Load(const TaskRecord& task) {
    const bool hasStart = task.tStartAt != 0;
    const bool repeating = !task.sMode.empty();
    const int email = static_cast<int>(
        std::count_if(task.vReminders.begin(), task.vReminders.end(),
                      [](const ReminderRecord* r) { return r->sMode == "email"; }));
    SetTask(hasStart, repeating, email);

    RowValue defaults;
    defaults.unit = hasStart ? kMinutes : kOnDate;
    // With no start, the default is on a date: now rounded down to the minute, plus an hour. For
    // example, 10:17:42 gives 11:17. With a start, it is five minutes before it.
    SetRowTime(hasStart ? task.tStartAt - 5 * 60 : (Now() / 60) * 60 + 3600, defaults);
    SetNewRowDefaults(defaults);

    std::vector<const ReminderRecord*> popups;
    for (const ReminderRecord* r : task.vReminders)
        if (r->sMode == "popup") popups.push_back(r);
    // A stable sort keeps reminders with equal times in their stored order.
    std::stable_sort(
        popups.begin(), popups.end(),
        [](const ReminderRecord* a, const ReminderRecord* b) { return a->tTime < b->tTime; });
    for (const ReminderRecord* r : popups) {
        RowValue row = defaults;
        SetRowTime(r->tTime, row);
        // A repeating task has no reminders on a date; one that came that way
        // is shown by its distance to the start.
        const bool absolute = !hasStart || (r->sView == "absolute" && !repeating);
        if (absolute) {
            row.unit = kOnDate;
        } else {
            // d is positive for reminders before the start. The largest whole unit is chosen.
            // 172800 gives 2 days, 5400 gives 90 minutes, and 0 gives 0 minutes.
            const std::int64_t d = task.tStartAt - r->tTime;
            if (d != 0 && d % 86400 == 0)
                row.unit = kDays;
            else if (d != 0 && d % 3600 == 0)
                row.unit = kHours;
            else
                row.unit = kMinutes;
            row.sNumber = QString::number(d / kUnitSeconds[row.unit]);
        }
        AddRow(row);
    }
    // A task with no popup reminder still shows one row, with the defaults.
    if (popups.empty()) AddRow(defaults);
    FocusRow(0);
}

bool CTaskReminderLoadSave::Save(int result, TaskRecord& task,
                                 std::vector<std::unique_ptr<ReminderRecord>>& owned) const {
    if (result == kDialogUnset) {
        const bool had = !task.vReminders.empty();
        // Unset removes e-mail reminders too. The result is true only if there was any reminder.
        task.vReminders.clear();
        return had;
    }
    if (result != QDialog::Accepted) return false;
    std::vector<ReminderRecord*> kept;
    for (ReminderRecord* r : task.vReminders)
        if (r->sMode == "email") kept.push_back(r);
    // Only the e-mail reminders stay. The rows then add every popup reminder fresh.
    task.vReminders = std::move(kept);
    for (const TakenRow& row : Taken()) {
        auto reminder = std::make_unique<ReminderRecord>();
        reminder->sMode = "popup";
        reminder->bSent = 0;
        reminder->sTaskId = task.sId;
        reminder->sRepeatNo = task.sRepeatNo;
        if (row.bAbsolute) {
            reminder->sView = "absolute";
            reminder->tTime = row.tTime;
        } else {
            reminder->sView = "relative";
            // This is the inverse of Load's distance: 2 days before a start gives start minus
            // 172800.
            reminder->tTime = task.tStartAt - row.nNumber * kUnitSeconds[row.unit];
        }
        task.vReminders.push_back(reminder.get());
        owned.push_back(std::move(reminder));
    }
    return true;
}

DialogOutcome EditRepeat(QWidget* parent, TaskRecord& task, const std::string& weekStart) {
    DialogOutcome outcome;
    // No start, or an occurrence (it has a repeat number): the outcome stays Rejected and
    // unchanged, and no dialog opens.
    if (task.tStartAt == 0 || !task.sRepeatNo.empty()) return outcome;
    CTaskRepeatLoadSave dialog(parent ? parent->window() : nullptr, weekStart);
    dialog.Load(task);
    {
        CAutoShowTransV2 dim(parent);
        // The block ends the dimming object's lifetime as soon as exec returns, before Save runs.
        outcome.nResult = dialog.exec();
    }
    outcome.bChanged = dialog.Save(outcome.nResult, task);
    return outcome;
}

DialogOutcome EditReminders(QWidget* parent, TaskRecord& task,
                            std::vector<std::unique_ptr<ReminderRecord>>& owned, int index) {
    DialogOutcome outcome;
    const auto email = std::count_if(task.vReminders.begin(), task.vReminders.end(),
                                     [](const ReminderRecord* r) { return r->sMode == "email"; });
    // The task already has kMaxReminders or more e-mail reminders, so no dialog opens and the
    // outcome stays Rejected.
    if (email >= kMaxReminders) return outcome;  // no room for a popup reminder
    CTaskReminderLoadSave dialog(parent ? parent->window() : nullptr);
    dialog.Load(task);
    dialog.FocusRow(index);
    {
        CAutoShowTransV2 dim(parent);
        outcome.nResult = dialog.exec();
    }
    outcome.bChanged = dialog.Save(outcome.nResult, task, owned);
    return outcome;
}

}  // namespace wexo
