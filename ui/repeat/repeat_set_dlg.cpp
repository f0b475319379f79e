/*
 * Builds a dialog for a repeat rule made of a mode combo, a cycle edit with its unit caption,
 * seven day toggles, and two monthly choices: a day of the month, or a week and weekday. Below
 * these come the start date and an end date. A State value goes in through SetState and comes back
 * through GetState. The mode decides which rows ShowModeControls shows, and the dialog then sizes
 * itself to them. The monthly combos are kept in step with each other through the events of either
 * choice. SetStartDate sets the end date's minimum and the last-week arithmetic, so call it before
 * relying on either. OnOk checks the cycle and the weekly days, then accepts.
 */
#include "repeat/repeat_set_dlg.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "lang/language_table.h"
#include "planning/local_time.h"
#include "planning/text_format.h"
#include "reminder/dialog_parts.h"
#include "uikit/wx_edit.h"
#include "uikit/wx_static.h"

namespace wexo {

namespace {

// FitSize never lets the dialog get narrower than this.
constexpr int kMinimumWidth = 400;
// The gap between a row's caption and its controls.
constexpr int kGap = 6;

// Holds the addresses of the language-table pointers, indexed 0 for Sunday to 6 for Saturday, the
// same as dayOfWeek() % 7. Each text is read when it is dereferenced, not when this array is set
// up.
const char* const* const kShortDays[] = {&lpWxRptShortSun, &lpWxRptShortMon,  &lpWxRptShortTus,
                                         &lpWxRptShortWed, &lpWxRptShortThur, &lpWxRptShortFri,
                                         &lpWxRptShortSat};

// Gives the caption after the cycle. Weekly and any other mode fall to the week text; in weekday
// mode the cycle row is hidden anyway.
const char* UnitOfMode(int mode) {
    switch (mode) {
        case CRepeatSetDlg::kDaily:
            return lpWxRptStaticDaily;
        case CRepeatSetDlg::kMonthly:
            return lpWxRptStaticMonth;
        case CRepeatSetDlg::kYearly:
            return lpWxRptStaticYear;
        default:
            return lpWxRptStaticWeek;
    }
}

// Reparents the caption and then each control into a new row widget, left to right. The trailing
// stretch keeps them at the left.
QWidget* MakeRow(QWidget* parent, QWidget* caption, std::initializer_list<QWidget*> controls) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kGap);
    caption->setParent(row);
    layout->addWidget(caption);
    for (QWidget* control : controls) {
        control->setParent(row);
        layout->addWidget(control);
    }
    layout->addStretch(1);
    return row;
}

// The radio button is created without a parent; MakeRow gives it one. Its text takes a fixed grey,
// and its text also serves as its accessible name.
QRadioButton* MakeChoice(const QString& text) {
    auto* choice = new QRadioButton(text);
    QPalette palette = choice->palette();
    palette.setColor(QPalette::WindowText, QColor(95, 94, 92));
    choice->setPalette(palette);
    choice->setAccessibleName(text);
    return choice;
}

}  // namespace

CRepeatSetDlg::CRepeatSetDlg(QWidget* parent) : CWxDialog(parent) {
    setObjectName(QStringLiteral("RepeatDialog"));
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
    InstallComboBoxNames();
    SetTitle(LangText(lpWxRptDlgTitle).trimmed());
    SetTitleButtons(CWxTitleBar::FlagClose);
    BuildControls();
    // Starts with today as the start date and today's weekday toggled. If the clock gives no valid
    // date, no day is on. SetState ends in FitSize, so the dialog is sized before it is shown.
    const QDate today = LocalToday();
    SetStartDate(today);
    State initial;
    // For example, a Wednesday gives dayOfWeek 3, which is toggle 3; a Sunday gives 7 % 7 = 0.
    if (today.isValid()) initial.bDays[today.dayOfWeek() % 7] = true;
    SetState(initial);
}

void CRepeatSetDlg::BuildControls() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, CWxTitleBar::kHeight + 14, 20, 12);
    outer->setSpacing(10);
    m_pRows = new QVBoxLayout;
    m_pRows->setSpacing(8);
    outer->addLayout(m_pRows);

    std::vector<CWxStatic*> captions;
    // Collects every caption so that all of them can get the same width further down.
    auto caption = [&](const char* text) {
        CWxStatic* c = MakeCaption(this, LangText(text));
        captions.push_back(c);
        return c;
    };

    m_pMode = new CFocusComboBox(this);
    m_pMode->setObjectName(QStringLiteral("Mode"));
    m_pMode->setAccessibleName(FieldName(lpWxRptstcMode));
    // m_nMode is used directly as this combo's index, and the index that activated sends is taken
    // as the mode. This item order is therefore the mode order.
    for (const char* text :
         {lpWxRptDaily, lpWxRptWeekly, lpWxRptWeekday, lpWxRptMonthly, lpWxRptYearly})
        m_pMode->addItem(LangText(text).trimmed());
    m_pMode->setFixedHeight(22);
    m_pMode->setMinimumWidth(130);
    // activated fires only on a user's choice, so SetState setting the index does not run
    // OnModeChanged.
    connect(m_pMode, &QComboBox::activated, this, &CRepeatSetDlg::OnModeChanged);
    m_pRows->addWidget(MakeRow(this, caption(lpWxRptstcMode), {m_pMode}));

    // The cycle takes up to three digits in a 44 px edit.
    m_pCycle = MakeNumberEdit(this, 3, 44);
    m_pCycle->setObjectName(QStringLiteral("Cycle"));
    m_pCycle->setAccessibleName(FieldName(lpWxRptstcEvery));
    // The unit caption starts empty; ShowModeControls fills it for the current mode.
    m_pUnit = MakeCaption(this, QString());
    m_pUnit->setObjectName(QStringLiteral("Unit"));
    m_pCycleRow = MakeRow(this, caption(lpWxRptstcEvery), {m_pCycle, m_pUnit});
    m_pRows->addWidget(m_pCycleRow);

    auto* days = new QWidget(this);
    auto* daysLayout = new QHBoxLayout(days);
    daysLayout->setContentsMargins(0, 0, 0, 0);
    daysLayout->setSpacing(3);
    // Toggle i stands for day i with Sunday as 0, matching kShortDays and the numbers in
    // WeekdayText.
    for (int day = 0; day < 7; ++day) {
        auto* toggle = new CFocusButton(days);
        toggle->setObjectName(QStringLiteral("Day%1").arg(day));
        toggle->SetFace(QStringLiteral("repeat-day"), 34, 22);
        toggle->setFixedSize(34, 22);
        toggle->SetSelectable(true);
        toggle->setCheckable(true);
        toggle->SetCentered(true);
        toggle->SetTextFont(12, false);
        toggle->SetTextColors(QColor(80, 80, 80), Qt::white);
        toggle->setText(LangText(*kShortDays[day]).trimmed());
        toggle->setAccessibleName(toggle->text());
        // The toggle's marked look follows its checked state whenever that state changes.
        connect(toggle, &QAbstractButton::toggled, toggle, &CWxBitmapButton::SetMarked);
        daysLayout->addWidget(toggle);
        m_pDays[day] = toggle;
    }
    m_pDaysRow = MakeRow(this, caption(lpWxRptstcRepeatOn), {days});
    m_pRows->addWidget(m_pDaysRow);

    m_pByDay = MakeChoice(LangText(lpWxRptByDayOfMonth));
    m_pByDay->setObjectName(QStringLiteral("ByDayOfMonth"));
    m_pByWeek = MakeChoice(LangText(lpWxRptByDayOfWeek));
    m_pByWeek->setObjectName(QStringLiteral("ByDayOfWeek"));
    // Both choices get the wider of the two widths, so the combos after them start at the same x
    // in their two rows.
    const int choiceWidth = std::max(m_pByDay->sizeHint().width(), m_pByWeek->sizeHint().width());
    m_pByDay->setFixedWidth(choiceWidth);
    m_pByWeek->setFixedWidth(choiceWidth);
    // The two choices sit in different rows: a group keeps exactly one on.
    auto* choices = new QButtonGroup(this);
    choices->addButton(m_pByDay);
    choices->addButton(m_pByWeek);
    // buttonToggled fires for the button turned off as well as for the one turned on. Both calls
    // read m_pByDay, so they agree. Checking a button that is already checked emits nothing, so
    // this does not loop.
    connect(choices, &QButtonGroup::buttonToggled, this,
            [this] { ChooseByDayOfMonth(m_pByDay->isChecked()); });

    m_pDayOfMonth = new CFocusComboBox(this);
    m_pDayOfMonth->setObjectName(QStringLiteral("DayOfMonth"));
    m_pDayOfMonth->setAccessibleName(LangText(lpWxRptDayOfMonth));
    // Items 0 to 27 are days 1 to 28. Items 28 to 30 are the three last-day choices. SetState and
    // OnWeekChosen clamp to kDayIndexCount - 1.
    for (int day = 1; day <= 28; ++day)
        m_pDayOfMonth->addItem(QString::fromStdString(FormatText(lpWxRptSetDay, {day})).trimmed());
    for (const char* text : {lpWxRptSetLastThird, lpWxRptSetLastButOne, lpWxRptSetLastDay})
        m_pDayOfMonth->addItem(LangText(text).trimmed());
    m_pDayOfMonth->setFixedHeight(22);
    m_pWeek = new CFocusComboBox(this);
    m_pWeek->setObjectName(QStringLiteral("Week"));
    m_pWeek->setAccessibleName(LangText(lpWxRptWeekOfMonth));
    // Five week items, first to fourth and last. The last one's index is the one compared with
    // kLastWeek.
    for (const char* text :
         {lpWxRptMonthlyFirstWeek, lpWxRptMonthlySecondWeek, lpWxRptMonthlyThirdWeek,
          lpWxRptMonthlyForthWeek, lpWxRptMonthlyLastWeek})
        m_pWeek->addItem(LangText(text).trimmed());
    m_pWeek->setFixedHeight(22);
    m_pWeekday = new CFocusComboBox(this);
    m_pWeekday->setObjectName(QStringLiteral("Weekday"));
    m_pWeekday->setFixedHeight(22);
    m_pWeekday->setAccessibleName(LangText(lpWxRptDayOfWeek));
    // The weekday items follow m_bMondayFirst, so their index is a place in the list, not a
    // Sunday-based day.
    FillWeekdayCombo();
    // Lets eventFilter see a combo being reached for before the combo handles the event.
    for (QComboBox* combo : {static_cast<QComboBox*>(m_pDayOfMonth),
                             static_cast<QComboBox*>(m_pWeek), static_cast<QComboBox*>(m_pWeekday)})
        combo->installEventFilter(this);
    connect(m_pDayOfMonth, &QComboBox::activated, this, &CRepeatSetDlg::OnDayOfMonthChosen);
    connect(m_pWeek, &QComboBox::activated, this, &CRepeatSetDlg::OnWeekChosen);
    connect(m_pWeekday, &QComboBox::activated, this, &CRepeatSetDlg::OnWeekChosen);
    m_pMonthDayRow = MakeRow(this, caption(lpWxRptstcRepeatOn), {m_pByDay, m_pDayOfMonth});
    // The empty caption still joins the captions, so it takes the common width and this row's
    // combos line up with the row above.
    m_pMonthWeekRow = MakeRow(this, caption(""), {m_pByWeek, m_pWeek, m_pWeekday});
    m_pRows->addWidget(m_pMonthDayRow);
    m_pRows->addWidget(m_pMonthWeekRow);

    m_pStartLabel = MakeCaption(this, QString());
    m_pStartLabel->setObjectName(QStringLiteral("StartDate"));
    m_pEnd = new CFocusDateButton(this);
    m_pEnd->setObjectName(QStringLiteral("EndDate"));
    m_pEnd->SetPlaceholder(LangText(lpWxRptSetEndTime));
    m_pEnd->setFixedSize(96, 22);
    m_pEnd->setAccessibleName(LangText(lpWxRptSetEndTime));
    m_pClearEnd = new CFocusButton(this);
    m_pClearEnd->setObjectName(QStringLiteral("ClearEndDate"));
    m_pClearEnd->SetFace(QStringLiteral("editor-clear"), 16, 16);
    m_pClearEnd->setFixedSize(16, 16);
    m_pClearEnd->SetDrawText(false);
    m_pClearEnd->SetBackgroundColor(QColor());
    m_pClearEnd->setAccessibleName(LangText(lpWxRptClearEnd));
    m_pClearEnd->setToolTip(LangText(lpWxRptClearEnd));
    connect(m_pClearEnd, &QAbstractButton::clicked, this, [this] {
        // The calendar is closed before the date is cleared; an invalid date means no end.
        m_pEnd->HideCalendar();
        m_pEnd->SetDate(QDate());
    });
    m_pRows->addWidget(
        MakeRow(this, caption(lpWxRptstcPeriod), {m_pStartLabel, m_pEnd, m_pClearEnd}));

    int captionWidth = 0;
    for (CWxStatic* c : captions) captionWidth = std::max(captionWidth, c->sizeHint().width());
    // Every caption gets the widest caption's width plus 4 px, so all controls start in one
    // column.
    for (CWxStatic* c : captions) c->setFixedWidth(captionWidth + 4);

    const DialogButtons buttons = MakeDialogButtons(this);
    m_pOk = buttons.pOk;
    m_pCancel = buttons.pCancel;
    m_pUnset = buttons.pUnset;
    connect(m_pOk, &QAbstractButton::clicked, this, &CRepeatSetDlg::OnOk);
    // The stretch keeps the rows at the top and the buttons at the bottom.
    outer->addStretch(1);
    outer->addLayout(buttons.pRow);

    QWidget* order[] = {m_pMode,       m_pCycle,   m_pDays[0], m_pDays[1], m_pDays[2],
                        m_pDays[3],    m_pDays[4], m_pDays[5], m_pDays[6], m_pByDay,
                        m_pDayOfMonth, m_pByWeek,  m_pWeek,    m_pWeekday, m_pEnd,
                        m_pClearEnd,   m_pOk,      m_pCancel,  m_pUnset};
    // Sets the tab chain explicitly from this list; Qt skips the widgets in hidden rows.
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void CRepeatSetDlg::FillWeekdayCombo() {
    // Keeps the selected position across the refill. On the first fill the combo is empty, so -1
    // becomes 0.
    const int index = m_pWeekday->currentIndex();
    m_pWeekday->clear();
    for (int i = 0; i < 7; ++i) {
        // With Monday first, item i is day (i + 1) % 7: item 0 is Monday (1) and item 6 is Sunday
        // (0).
        const int day = m_bMondayFirst ? (i + 1) % 7 : i;
        m_pWeekday->addItem(LangText(*kShortDays[day]).trimmed());
    }
    m_pWeekday->setCurrentIndex(std::max(0, index));
}

void CRepeatSetDlg::SetWeekStart(const std::string& weekStart) {
    // Only the exact text "Monday" puts Monday first; any other text puts Sunday first. An
    // unchanged setting skips the refill.
    const bool mondayFirst = weekStart == "Monday";
    if (mondayFirst == m_bMondayFirst) return;
    m_bMondayFirst = mondayFirst;
    FillWeekdayCombo();
}

void CRepeatSetDlg::SetStartDate(const QDate& start) {
    m_start = start;
    // An invalid start leaves the label empty. The label is fixed to the width of its text.
    m_pStartLabel->SetText(
        start.isValid() ? QString::fromStdString(FormatText(
                              lpWxRptSetStartDate, {start.year(), start.month(), start.day()}))
                        : QString());
    m_pStartLabel->setFixedWidth(m_pStartLabel->sizeHint().width());
    const QDate today = LocalToday();
    // The end date cannot be set earlier than the later of the start and today.
    m_pEnd->SetMinimumDate(std::max(start, today));
}

void CRepeatSetDlg::SetState(const State& state) {
    // Each value is clamped to its combo's range. The mode is applied without going through
    // OnModeChanged, so weekday mode does not force Monday to Friday here.
    m_nMode = std::clamp(state.nMode, 0, static_cast<int>(kYearly));
    m_pMode->setCurrentIndex(m_nMode);
    m_pCycle->setText(state.sCycle);
    for (int day = 0; day < 7; ++day) SetDay(day, state.bDays[day]);
    m_pDayOfMonth->setCurrentIndex(std::clamp(state.nDayIndex, 0, kDayIndexCount - 1));
    m_pWeek->setCurrentIndex(std::clamp(state.nWeekIndex, 0, kLastWeek));
    m_pWeekday->setCurrentIndex(std::clamp(state.nWeekdayIndex, 0, 6));
    ChooseByDayOfMonth(state.bByDayOfMonth);
    m_pEnd->SetDate(state.endDate);
    // Shows the rows of the new mode and sizes the dialog to them.
    ShowModeControls();
}

CRepeatSetDlg::State CRepeatSetDlg::GetState() const {
    State state;
    // The mode comes from m_nMode, which tracks the combo only through OnModeChanged and SetState.
    state.nMode = m_nMode;
    state.sCycle = m_pCycle->text();
    for (int day = 0; day < 7; ++day) state.bDays[day] = m_pDays[day]->isChecked();
    state.bByDayOfMonth = m_pByDay->isChecked();
    state.nDayIndex = m_pDayOfMonth->currentIndex();
    state.nWeekIndex = m_pWeek->currentIndex();
    state.nWeekdayIndex = m_pWeekday->currentIndex();
    state.endDate = m_pEnd->Date();
    return state;
}

int CRepeatSetDlg::Mode() const {
    return m_nMode;
}

int CRepeatSetDlg::Cycle() const {
    // An empty or non-numeric cycle gives 0, which OnOk rejects outside weekday mode.
    return m_pCycle->text().toInt();
}

QString CRepeatSetDlg::WeekdayText() const {
    QString text;
    for (int day = 0; day < 7; ++day) {
        if (!m_pDays[day]->isChecked()) continue;
        // Lists the numbers of the checked days, Sunday as 0, with every number but 0 after a
        // comma: Sunday and Tuesday give "0,2". No checked day gives an empty text.
        text += day == 0 ? QStringLiteral("0") : QStringLiteral(",%1").arg(day);
    }
    return text;
}

void CRepeatSetDlg::SetDay(int weekday, bool on) {
    // setChecked updates the marked look only when the state changes, so SetMarked is called as
    // well to cover an unchanged state.
    m_pDays[weekday]->setChecked(on);
    m_pDays[weekday]->SetMarked(on);
}

bool CRepeatSetDlg::IsMondayToFriday() const {
    for (int day = 0; day < 7; ++day)
        if (m_pDays[day]->isChecked() != (day >= 1 && day <= 5)) return false;
    return true;
}

void CRepeatSetDlg::OnModeChanged(int mode) {
    // Choosing the current mode again changes nothing.
    if (mode == m_nMode) return;
    m_nMode = mode;
    if (mode == kWeekly) {
        // A set of exactly Monday to Friday, as weekday mode leaves behind, is cleared. If no day
        // is left, today's weekday is turned on.
        if (IsMondayToFriday())
            for (int day = 0; day < 7; ++day) SetDay(day, false);
        if (WeekdayText().isEmpty()) {
            const QDate today = LocalToday();
            if (today.isValid()) SetDay(today.dayOfWeek() % 7, true);
        }
    } else if (mode == kWeekday) {
        // A weekday rule is Monday to Friday, whatever the toggles held.
        for (int day = 0; day < 7; ++day) SetDay(day, day >= 1 && day <= 5);
    }
    ShowModeControls();
}

void CRepeatSetDlg::ShowModeControls() {
    // The unit caption gets its text and then a fixed width of its hint plus 2 px.
    m_pUnit->SetText(LangText(UnitOfMode(m_nMode)).trimmed());
    m_pUnit->setFixedWidth(m_pUnit->sizeHint().width() + 2);
    // The cycle row is hidden in weekday mode, the days row shows only in weekly mode, and both
    // monthly rows show only in monthly mode.
    m_pCycleRow->setVisible(m_nMode != kWeekday);
    m_pDaysRow->setVisible(m_nMode == kWeekly);
    m_pMonthDayRow->setVisible(m_nMode == kMonthly);
    m_pMonthWeekRow->setVisible(m_nMode == kMonthly);
    FitSize();
}

void CRepeatSetDlg::FitSize() {
    // activate() makes the size hint count the rows just shown or hidden. The size is then fixed
    // at no less than kMinimumWidth.
    layout()->activate();
    QSize size = layout()->sizeHint();
    size.setWidth(std::max(size.width(), kMinimumWidth));
    setFixedSize(size);
}

void CRepeatSetDlg::ChooseByDayOfMonth(bool byDay) {
    (byDay ? m_pByDay : m_pByWeek)->setChecked(true);
    m_pDayOfMonth->SetInactiveLook(!byDay);
    m_pWeek->SetInactiveLook(byDay);
    m_pWeekday->SetInactiveLook(byDay);
}

void CRepeatSetDlg::OnDayOfMonthChosen(int index) {
    ChooseByDayOfMonth(true);
    // Derives the week and weekday from the day index. For example, index 16 (day 17) gives week 2
    // and weekday 2; high indices cap at kLastWeek.
    m_pWeek->setCurrentIndex(std::min(index / 7, static_cast<int>(kLastWeek)));
    m_pWeekday->setCurrentIndex(index % 7);
}

void CRepeatSetDlg::OnWeekChosen() {
    ChooseByDayOfMonth(false);
    const int week = m_pWeek->currentIndex();
    const int weekday = m_pWeekday->currentIndex();
    // For example, week 1 and weekday 3 give index 10, the 11th item.
    int index = week * 7 + weekday;
    if (week == kLastWeek && m_start.isValid())
        index = DaysInMonth(m_start.year(), m_start.month()) + weekday - 6;
    m_pDayOfMonth->setCurrentIndex(std::clamp(index, 0, kDayIndexCount - 1));
}

bool CRepeatSetDlg::eventFilter(QObject* watched, QEvent* event) {
    // Reaching for a combo of one monthly choice selects that choice.
    const bool reach = event->type() == QEvent::MouseButtonPress ||
                       event->type() == QEvent::Wheel ||
                       (event->type() == QEvent::KeyPress &&
                        static_cast<QKeyEvent*>(event)->key() != Qt::Key_Tab &&
                        static_cast<QKeyEvent*>(event)->key() != Qt::Key_Backtab);
    if (reach) {
        if (watched == m_pDayOfMonth)
            ChooseByDayOfMonth(true);
        else if (watched == m_pWeek || watched == m_pWeekday)
            ChooseByDayOfMonth(false);
    }
    // The event is not consumed; the combo still gets it.
    return CWxDialog::eventFilter(watched, event);
}

void CRepeatSetDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter on a focused kit button, such as a day toggle or Clear, clicks that button instead
        // of OK. The key does not reach the base class.
        if (auto* button = qobject_cast<CWxBitmapButton*>(focusWidget()))
            button->click();
        else
            OnOk();
        return;
    }
    CWxDialog::keyPressEvent(event);
}

void CRepeatSetDlg::OnOk() {
    // The cycle is not used in Weekday mode (always 1), and its field is not
    // shown there: it is not checked.
    if (m_nMode != kWeekday && (m_pCycle->text().isEmpty() || Cycle() == 0)) {
        ShowCheckMessage(this, LangText(lpWxRptEditCheck));
        m_pCycle->setFocus(Qt::OtherFocusReason);
        m_pCycle->selectAll();
        return;
    }
    if (m_nMode == kWeekday) {
        // A weekday rule keeps Sunday and Saturday off, whatever the toggles held.
        SetDay(0, false);
        SetDay(6, false);
    }
    if (m_nMode == kWeekly && WeekdayText().isEmpty()) {
        ShowCheckMessage(this, LangText(lpWxRptDayCheck));
        // The focus goes to today's toggle, or to Monday's when the clock gives no valid date.
        m_pDays[LocalToday().isValid() ? LocalToday().dayOfWeek() % 7 : 1]->setFocus(
            Qt::OtherFocusReason);
        return;
    }
    // Unset and Cancel never come here; only a rule that passed both checks is accepted.
    accept();
}

}  // namespace wexo
