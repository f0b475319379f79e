#pragma once

#include <QDate>
#include <QString>
#include <map>
#include <vector>

#include "base/clock.h"
#include "repeat/dialog_parts.h"
#include "uikit/wx_dialog.h"

class CWxEdit;
class CWxStatic;
class QKeyEvent;
class QVBoxLayout;

namespace wexo {

// The reminder dialog: one row per popup reminder, each either a number of
// minutes, hours or days before the task's start (relative) or a date and
// time (absolute, "on date"). The first row's button adds a row while the
// rows and the task's e-mail reminders stay within five; the other rows'
// buttons remove theirs. OK checks every row before it closes; Unset closes
// with kDialogUnset.
class CReminderSetDlg : public CWxDialog {
    Q_OBJECT
public:
    enum Unit { kMinutes = 0, kHours = 1, kDays = 2, kOnDate = 3 };

    struct RowValue {
        Unit unit = kMinutes;  // kOnDate: absolute
        QString sNumber = QStringLiteral("10");
        QDate date;
        QString sHour;
        QString sMinute;
    };

    // What OK took from a row.
    struct TakenRow {
        bool bAbsolute = false;
        Unit unit = kMinutes;
        int nNumber = 0;     // relative
        UnixTime tTime = 0;  // absolute
    };

    explicit CReminderSetDlg(QWidget* parent = nullptr);

    // The task the rows are for: the units offered follow from its start
    // and rule; its e-mail reminders count against the five. Clears the rows.
    void SetTask(bool hasStart, bool repeating, int emailReminders);
    bool HasStart() const { return m_bHasStart; }
    int EmailReminders() const { return m_nEmail; }
    // The units the combos offer, in their order.
    const std::vector<Unit>& Units() const { return m_units; }

    // Appends a row; returns its number. A relative unit the task cannot
    // have (no start) is shown as "on date".
    int AddRow(const RowValue& value);
    // What a new row starts with: the first row's unit (or the task's
    // default), 10, and a date five minutes before the start (an hour from
    // now without a start).
    void SetNewRowDefaults(const RowValue& value) { m_newRow = value; }
    void RemoveRow(int number);
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    std::vector<int> RowNumbers() const;
    RowValue Row(int number) const;
    bool CanAddRow() const;
    // Puts the focus into the index-th row (in row order; the first row when
    // there is no such row).
    void FocusRow(int index);

    // After OK: the rows' values in row order.
    const std::vector<TakenRow>& Taken() const { return m_taken; }

    // The controls of a row, for keyboard paths and tests.
    struct RowControls {
        QWidget* pRow = nullptr;
        QWidget* pFields = nullptr;  // the number, or the date and time
        CWxEdit* pNumber = nullptr;
        CFocusComboBox* pUnit = nullptr;
        CFocusDateButton* pDate = nullptr;
        CWxEdit* pHour = nullptr;
        CWxStatic* pColon = nullptr;
        CWxEdit* pMinute = nullptr;
        CFocusButton* pButton = nullptr;
    };
    const RowControls* Controls(int number) const;
    CWxBitmapButton* OkButton() const { return m_pOk; }
    CWxBitmapButton* CancelButton() const { return m_pCancel; }
    CWxBitmapButton* UnsetButton() const { return m_pUnset; }

public slots:
    void OnOk();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Unit UnitAt(int comboIndex) const;
    int ComboIndexOf(Unit unit) const;
    void ShowKind(RowControls& row);
    void OnUnitChosen(int number);
    void UpdateRows();
    void AlignRows();
    void FitSize();

    bool m_bHasStart = false;
    bool m_bRepeating = false;
    int m_nEmail = 0;
    std::vector<Unit> m_units;
    RowValue m_newRow;
    int m_nNextRow = 0;
    std::map<int, RowControls> m_rows;
    std::vector<TakenRow> m_taken;

    QVBoxLayout* m_pRowsLayout = nullptr;
    CWxBitmapButton* m_pOk = nullptr;
    CWxBitmapButton* m_pCancel = nullptr;
    CWxBitmapButton* m_pUnset = nullptr;
};

}  // namespace wexo
