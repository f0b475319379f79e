/*
 * Builds a reminder dialog whose rows sit in m_rows, a map keyed by a row number that only grows,
 * so the map's order is the order the rows were added. SetTask chooses the units the combos offer
 * and clears the rows. It must come before AddRow and before SetNewRowDefaults, because it resets
 * m_newRow. AddRow and RemoveRow create and drop row widgets. Each then calls UpdateRows to
 * renumber the accessible names and rebuild the tab chain, then FitSize to align the rows and fix
 * the dialog's size. OnOk checks every row, stores the results in m_taken only when all of them
 * pass, and accepts.
 */
#include "repeat/reminder_set_dlg.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "lang/language_table.h"
#include "planning/local_time.h"
#include "planning/reminders.h"
#include "planning/text_format.h"
#include "reminder/dialog_parts.h"
#include "uikit/wx_edit.h"
#include "uikit/wx_static.h"

namespace wexo {

namespace {

// FitSize keeps the dialog at least this wide, even when every row shows only a short number
// field.
constexpr int kMinimumWidth = 380;

// Gives the language text for a combo item. Any unit other than the three relative ones, in
// practice kOnDate, gets the on-date text.
const char* UnitText(CReminderSetDlg::Unit unit) {
    switch (unit) {
        case CReminderSetDlg::kMinutes:
            return lpWxRemindMinAhead;
        case CReminderSetDlg::kHours:
            return lpWxRemindHourAhead;
        case CReminderSetDlg::kDays:
            return lpWxRemindDayAhead;
        default:
            return lpWxRemindOnDate;
    }
}

// Fills a format with a 1-based row position, for example 2 for the second row, so that a screen
// reader can tell rows with the same controls apart.
QString RowText(const char* format, int position) {
    return QString::fromStdString(FormatText(format, {position}));
}

}  // namespace

CReminderSetDlg::CReminderSetDlg(QWidget* parent) : CWxDialog(parent) {
    setObjectName(QStringLiteral("ReminderDialog"));
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
    InstallComboBoxNames();
    SetTitle(LangText(lpWxReminderMenuText).trimmed());
    SetTitleButtons(CWxTitleBar::FlagClose);

    auto* outer = new QVBoxLayout(this);
    // The top margin leaves room for the kit's title bar plus a 14 px gap.
    outer->setContentsMargins(20, CWxTitleBar::kHeight + 14, 20, 12);
    outer->setSpacing(10);
    // This layout holds only the row widgets, so AddRow appends to it and RemoveRow takes out of
    // it without touching the button row.
    m_pRowsLayout = new QVBoxLayout;
    m_pRowsLayout->setSpacing(8);
    outer->addLayout(m_pRowsLayout);
    outer->addStretch(1);

    const DialogButtons buttons = MakeDialogButtons(this);
    m_pOk = buttons.pOk;
    m_pCancel = buttons.pCancel;
    m_pUnset = buttons.pUnset;
    // Only OK is connected here; Cancel and Unset come wired from MakeDialogButtons.
    connect(m_pOk, &QAbstractButton::clicked, this, &CReminderSetDlg::OnOk);
    outer->addLayout(buttons.pRow);
    // Gives m_units all four units before any caller sets the task. UnitAt reads m_units.front(),
    // so the list must never be empty.
    SetTask(true, false, 0);
}

void CReminderSetDlg::SetTask(bool hasStart, bool repeating, int emailReminders) {
    // Row widgets are deleted at once here, unlike in RemoveRow. Numbering restarts at 0 because
    // no old row is left to clash with.
    for (auto& [number, row] : m_rows) delete row.pRow;
    m_rows.clear();
    m_nNextRow = 0;
    m_bHasStart = hasStart;
    m_bRepeating = repeating;
    m_nEmail = emailReminders;
    // Without a start only on-date is offered. A repeating task gets only the relative units.
    // Otherwise all four are offered, in combo order.
    if (!hasStart)
        m_units = {kOnDate};
    else if (repeating)
        m_units = {kMinutes, kHours, kDays};
    else
        m_units = {kMinutes, kHours, kDays, kOnDate};
    // m_newRow goes back to its defaults (number "10"), so any SetNewRowDefaults call has to come
    // after this.
    m_newRow = RowValue{};
    m_newRow.unit = hasStart ? kMinutes : kOnDate;
    FitSize();
}

CReminderSetDlg::Unit CReminderSetDlg::UnitAt(int comboIndex) const {
    // An index the list does not hold, such as -1 from a combo with no current item, falls back to
    // the first unit offered.
    if (comboIndex < 0 || comboIndex >= static_cast<int>(m_units.size())) return m_units.front();
    return m_units[static_cast<std::size_t>(comboIndex)];
}

int CReminderSetDlg::ComboIndexOf(Unit unit) const {
    const auto it = std::find(m_units.begin(), m_units.end(), unit);
    // A unit not offered maps to item 0. For example, kOnDate on a repeating task, whose list is
    // {minutes, hours, days}, shows as minutes.
    return it == m_units.end() ? 0 : static_cast<int>(it - m_units.begin());
}

int CReminderSetDlg::AddRow(const RowValue& value) {
    // Numbers are never reused, so lambdas that capture a number still find their own row after
    // other rows are removed. The row added to an empty map gets the Add button and stays first,
    // because RemoveRow refuses the first entry.
    const int number = m_nNextRow++;
    const bool first = m_rows.empty();
    RowControls row;
    row.pRow = new QWidget(this);
    row.pRow->setObjectName(QStringLiteral("Row%1").arg(number));
    auto* layout = new QHBoxLayout(row.pRow);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    row.pNumber = MakeNumberEdit(row.pRow, 5, 56);
    row.pNumber->setObjectName(QStringLiteral("Number%1").arg(number));
    row.pNumber->setText(value.sNumber);
    row.pDate = new CFocusDateButton(row.pRow);
    row.pDate->setObjectName(QStringLiteral("Date%1").arg(number));
    row.pDate->setFixedSize(96, 22);
    row.pDate->SetDate(value.date);
    row.pHour = MakeNumberEdit(row.pRow, 2, 30);
    row.pHour->setObjectName(QStringLiteral("Hour%1").arg(number));
    row.pHour->setText(value.sHour);
    row.pColon = MakeCaption(row.pRow, QStringLiteral(":"));
    row.pColon->setFixedWidth(row.pColon->sizeHint().width());
    row.pMinute = MakeNumberEdit(row.pRow, 2, 30);
    row.pMinute->setObjectName(QStringLiteral("Minute%1").arg(number));
    row.pMinute->setText(value.sMinute);
    row.pUnit = new CFocusComboBox(row.pRow);
    row.pUnit->setObjectName(QStringLiteral("Unit%1").arg(number));
    // RowCount() + 1 is the position the row will have once appended. UpdateRows sets the name
    // again for every row.
    row.pUnit->setAccessibleName(RowText(lpWxReminderAccUnit, RowCount() + 1));
    for (Unit unit : m_units) row.pUnit->addItem(LangText(UnitText(unit)).trimmed());
    row.pUnit->setFixedHeight(22);
    row.pUnit->setMinimumWidth(110);
    // Without a start, any relative unit is shown as on date. A kOnDate value on a repeating task
    // falls to item 0 through ComboIndexOf.
    const Unit unit = value.unit != kOnDate && !m_bHasStart ? kOnDate : value.unit;
    row.pUnit->setCurrentIndex(ComboIndexOf(unit));
    row.pButton = new CFocusButton(row.pRow);
    row.pButton->setObjectName(QStringLiteral("%1%2").arg(first ? "Add" : "Remove").arg(number));
    row.pButton->SetFace(first ? QStringLiteral("reminder-add") : QStringLiteral("editor-clear"),
                         16, 16);
    row.pButton->setFixedSize(16, 16);
    row.pButton->SetDrawText(false);
    row.pButton->SetBackgroundColor(QColor());

    // The fields of every row take the same width (AlignRows), so that the
    // units line up; a number stands right before its unit.
    row.pFields = new QWidget(row.pRow);
    // The leading stretch pushes the visible fields to the right of the box that AlignRows widens,
    // so a number stands next to its unit.
    auto* fieldsLayout = new QHBoxLayout(row.pFields);
    fieldsLayout->setContentsMargins(0, 0, 0, 0);
    fieldsLayout->setSpacing(6);
    fieldsLayout->addStretch(1);
    for (QWidget* w : std::initializer_list<QWidget*>{row.pNumber, row.pDate, row.pHour, row.pColon,
                                                      row.pMinute})
        fieldsLayout->addWidget(w);
    layout->addWidget(row.pFields);
    layout->addWidget(row.pUnit);
    layout->addStretch(1);
    layout->addWidget(row.pButton);

    // activated fires only on a user's choice, not on the setCurrentIndex above. ShowKind is
    // therefore called directly further down for the starting state.
    connect(row.pUnit, &QComboBox::activated, this, [this, number] { OnUnitChosen(number); });
    if (first) {
        connect(row.pButton, &QAbstractButton::clicked, this, [this] {
            // The new row copies m_newRow but takes the first row's current unit. It is appended
            // last, so the index passed to FocusRow is RowCount() - 1.
            if (!CanAddRow()) return;
            RowValue next = m_newRow;
            next.unit = UnitAt(m_rows.begin()->second.pUnit->currentIndex());
            FocusRow(static_cast<int>(std::distance(m_rows.begin(), m_rows.find(AddRow(next)))));
        });
    } else {
        connect(row.pButton, &QAbstractButton::clicked, this,
                [this, number] { RemoveRow(number); });
    }

    // ShowKind works on the copy stored in the map; the widget pointers are the same as in the
    // local row.
    auto& placed = m_rows[number] = row;
    ShowKind(placed);
    m_pRowsLayout->addWidget(row.pRow);
    row.pRow->show();  // a row added while the dialog is up takes its place at once
    // Renaming and re-chaining come before FitSize, and FitSize runs after the row is shown, so
    // its size hint counts the new row.
    UpdateRows();
    FitSize();
    return number;
}

void CReminderSetDlg::RemoveRow(int number) {
    const auto it = m_rows.find(number);
    // An unknown number is ignored, and so is the first row, which carries the Add button.
    if (it == m_rows.end() || it == m_rows.begin()) return;
    const auto before = std::prev(it);
    QWidget* widget = it->second.pRow;
    m_rows.erase(it);
    // Taking the widget out of the layout and hiding it at once lets FitSize size the dialog
    // without it, even though deletion waits.
    m_pRowsLayout->removeWidget(widget);
    widget->hide();
    widget->deleteLater();  // its button is still sending the click
    // The focus moves to the previous row's button, so keyboard users are not left without a
    // focused control.
    before->second.pButton->setFocus(Qt::OtherFocusReason);
    UpdateRows();
    FitSize();
}

std::vector<int> CReminderSetDlg::RowNumbers() const {
    std::vector<int> numbers;
    // The map is ordered by number, so the numbers come out in row order.
    for (const auto& [number, row] : m_rows) numbers.push_back(number);
    return numbers;
}

CReminderSetDlg::RowValue CReminderSetDlg::Row(int number) const {
    RowValue value;
    const auto it = m_rows.find(number);
    // An unknown number gives a default RowValue (minutes, "10").
    if (it == m_rows.end()) return value;
    const RowControls& row = it->second;
    value.unit = UnitAt(row.pUnit->currentIndex());
    value.sNumber = row.pNumber->text();
    value.date = row.pDate->Date();
    value.sHour = row.pHour->text();
    value.sMinute = row.pMinute->text();
    return value;
}

const CReminderSetDlg::RowControls* CReminderSetDlg::Controls(int number) const {
    const auto it = m_rows.find(number);
    return it == m_rows.end() ? nullptr : &it->second;
}

bool CReminderSetDlg::CanAddRow() const {
    // For example, if kMaxReminders is 5, then 2 rows plus 3 e-mail reminders make 5 and no row
    // may be added.
    return RowCount() + m_nEmail < kMaxReminders;
}

void CReminderSetDlg::FocusRow(int index) {
    if (m_rows.empty()) return;
    auto it = m_rows.begin();
    // An index out of range leaves the iterator on the first row.
    if (index > 0 && index < RowCount()) std::advance(it, index);
    const RowControls& row = it->second;
    // isVisibleTo(this) gives the answer before the dialog is shown too. A relative row starts at
    // its number, an absolute row at its date.
    QWidget* first = row.pNumber->isVisibleTo(this) ? static_cast<QWidget*>(row.pNumber)
                                                    : static_cast<QWidget*>(row.pDate);
    first->setFocus(Qt::OtherFocusReason);
}

void CReminderSetDlg::ShowKind(RowControls& row) {
    // A row is absolute when its unit is on date or the task has no start. It then shows the date,
    // hour, colon and minute in place of the number.
    const bool absolute = UnitAt(row.pUnit->currentIndex()) == kOnDate || !m_bHasStart;
    row.pNumber->setVisible(!absolute);
    for (QWidget* w :
         std::initializer_list<QWidget*>{row.pDate, row.pHour, row.pColon, row.pMinute})
        w->setVisible(absolute);
}

void CReminderSetDlg::OnUnitChosen(int number) {
    const auto it = m_rows.find(number);
    // The row may already have been removed when the signal arrives.
    if (it == m_rows.end()) return;
    ShowKind(it->second);
    FitSize();
}

void CReminderSetDlg::UpdateRows() {
    int position = 0;
    QWidget* previous = nullptr;
    auto chain = [&](QWidget* w) {
        // Each widget is chained after the one before it: each row's number, date, hour, minute,
        // unit and button, then OK, Cancel and Unset. Qt skips hidden widgets when tabbing.
        if (previous) setTabOrder(previous, w);
        previous = w;
    };
    for (auto& [number, row] : m_rows) {
        ++position;
        row.pNumber->setAccessibleName(RowText(lpWxReminderAccNumber, position));
        row.pUnit->setAccessibleName(RowText(lpWxReminderAccUnit, position));
        row.pDate->setAccessibleName(RowText(lpWxReminderAccDate, position));
        row.pHour->setAccessibleName(RowText(lpWxReminderAccHour, position));
        row.pMinute->setAccessibleName(RowText(lpWxReminderAccMinute, position));
        const QString buttonName =
            position == 1 ? LangText(lpWxReminderAdd) : RowText(lpWxReminderRemove, position);
        row.pButton->setAccessibleName(buttonName);
        row.pButton->setToolTip(buttonName);
        // Only the first row's Add button follows the limit; it is updated on every add and
        // remove.
        if (position == 1) row.pButton->setEnabled(CanAddRow());
        for (QWidget* w : std::initializer_list<QWidget*>{row.pNumber, row.pDate, row.pHour,
                                                          row.pMinute, row.pUnit, row.pButton})
            chain(w);
    }
    chain(m_pOk);
    chain(m_pCancel);
    chain(m_pUnset);
}

void CReminderSetDlg::AlignRows() {
    bool anyAbsolute = false;
    // If any row is absolute, every row gets the width of the date and time fields, so that all
    // units line up.
    for (const auto& [number, row] : m_rows)
        anyAbsolute = anyAbsolute || row.pDate->isVisibleTo(this);
    for (const auto& [number, row] : m_rows) {
        const int spacing = row.pFields->layout()->spacing();
        // Four visible widgets have three gaps between them. With the 96 px date and a spacing of
        // 6, the width is 96 + hour + colon + minute + 18.
        const int width = anyAbsolute ? row.pDate->width() + row.pHour->width() +
                                            row.pColon->width() + row.pMinute->width() + 3 * spacing
                                      : row.pNumber->width();
        row.pFields->setFixedWidth(width);
    }
}

void CReminderSetDlg::FitSize() {
    // AlignRows must run first so that the fixed field widths feed the size hint. activate() makes
    // the hint count widgets just shown or hidden.
    AlignRows();
    layout()->activate();
    QSize size = layout()->sizeHint();
    size.setWidth(std::max(size.width(), kMinimumWidth));
    // A fixed size keeps the user from resizing the dialog; each change of rows sizes it again.
    setFixedSize(size);
}

void CReminderSetDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter on a focused kit button, such as Add, Remove, Cancel or Unset, clicks that button
        // instead of OK. The key does not reach the base class.
        if (auto* button = qobject_cast<CWxBitmapButton*>(focusWidget()))
            button->click();
        else
            OnOk();
        return;
    }
    CWxDialog::keyPressEvent(event);
}

void CReminderSetDlg::OnOk() {
    // Every row takes its values first; a minute above 59 counts as 59.
    for (auto& [number, row] : m_rows) {
        const bool absolute = UnitAt(row.pUnit->currentIndex()) == kOnDate || !m_bHasStart;
        if (absolute && !row.pMinute->text().isEmpty() && row.pMinute->text().toInt() > 59)
            row.pMinute->setText(QStringLiteral("59"));
    }
    // Rows are checked in order, and the first failing control gets the message and the focus.
    // m_taken is replaced only when every row passes, so a failed OK leaves the last result in
    // place.
    std::vector<TakenRow> taken;
    for (auto& [number, row] : m_rows) {
        TakenRow t;
        t.unit = UnitAt(row.pUnit->currentIndex());
        t.bAbsolute = t.unit == kOnDate || !m_bHasStart;
        QWidget* failing = nullptr;
        if (!t.bAbsolute) {
            if (row.pNumber->text().isEmpty()) failing = row.pNumber;
            t.nNumber = row.pNumber->text().toInt();
        } else if (row.pHour->text().isEmpty() || row.pHour->text().toInt() > 23) {
            failing = row.pHour;
        } else if (row.pMinute->text().isEmpty()) {
            failing = row.pMinute;
        } else {
            const QDate date = row.pDate->Date();
            // The date must be valid and must convert to a local time at the given hour and
            // minute; otherwise the date button takes the blame.
            if (!date.isValid() ||
                MakeLocalTime(date.year(), date.month(), date.day(), row.pHour->text().toInt(),
                              row.pMinute->text().toInt(), 0, t.tTime) != WX_OK)
                failing = row.pDate;
        }
        if (failing) {
            ShowCheckMessage(this, LangText(lpWxReminderEditCheck).trimmed());
            failing->setFocus(Qt::OtherFocusReason);
            // Only edits get their text selected; the date button is just focused.
            if (auto* edit = qobject_cast<CWxEdit*>(failing)) edit->selectAll();
            return;
        }
        taken.push_back(t);
    }
    m_taken = std::move(taken);
    accept();
}

}  // namespace wexo
