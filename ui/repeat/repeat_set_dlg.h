#pragma once

#include <QDate>
#include <array>
#include <string>

#include "repeat/dialog_parts.h"
#include "uikit/wx_dialog.h"

class CWxEdit;
class CWxStatic;
class QKeyEvent;
class QRadioButton;
class QVBoxLayout;

namespace wexo {

// The repeat dialog: mode, cycle, weekdays or day of the month, and the end
// date of a task's repeat rule. It shows the controls of the chosen mode and
// fits its size to them. OK checks the cycle (and, weekly, the days) before
// it closes; Unset closes with kDialogUnset.
class CRepeatSetDlg : public CWxDialog {
    Q_OBJECT
public:
    enum Mode { kDaily = 0, kWeekly, kWeekday, kMonthly, kYearly };
    static constexpr int kLastWeek = 4;        // the week index of "The last"
    static constexpr int kDayIndexCount = 31;  // Day 1 .. Day 28, third end, last but one, last day

    // What the dialog holds. Day toggles are Sunday .. Saturday; the weekday
    // index counts in the weekday list's order (from Monday when the week
    // starts on Monday).
    struct State {
        int nMode = kWeekly;
        QString sCycle = QStringLiteral("1");
        std::array<bool, 7> bDays{};
        bool bByDayOfMonth = true;
        int nDayIndex = 0;
        int nWeekIndex = 0;
        int nWeekdayIndex = 0;
        QDate endDate;  // invalid: no end
    };

    explicit CRepeatSetDlg(QWidget* parent = nullptr);

    // The user's week start ("Monday" orders the weekday list from Monday).
    void SetWeekStart(const std::string& weekStart);
    bool WeekStartsMonday() const { return m_bMondayFirst; }
    // The task's start: the start label, the earliest end date, the month
    // the last week is counted in.
    void SetStartDate(const QDate& start);
    QDate StartDate() const { return m_start; }

    void SetState(const State& state);
    State GetState() const;

    int Mode() const;
    // The cycle as typed, read as a number (0 when empty).
    int Cycle() const;
    // The weekdays as a rule holds them: "0" for Sunday, then ",1" .. ",6".
    QString WeekdayText() const;

    // The controls, for keyboard paths and tests.
    CBitComboBox* ModeCombo() const { return m_pMode; }
    CWxEdit* CycleEdit() const { return m_pCycle; }
    CWxStatic* UnitLabel() const { return m_pUnit; }
    CWxBitmapButton* DayToggle(int weekday) const { return m_pDays[weekday]; }
    QRadioButton* ByDayOfMonth() const { return m_pByDay; }
    QRadioButton* ByDayOfWeek() const { return m_pByWeek; }
    CBitComboBox* DayOfMonthCombo() const { return m_pDayOfMonth; }
    CBitComboBox* WeekCombo() const { return m_pWeek; }
    CBitComboBox* WeekdayCombo() const { return m_pWeekday; }
    CWxStatic* StartLabel() const { return m_pStartLabel; }
    CDateButton* EndButton() const { return m_pEnd; }
    CWxBitmapButton* ClearEndButton() const { return m_pClearEnd; }
    CWxBitmapButton* OkButton() const { return m_pOk; }
    CWxBitmapButton* CancelButton() const { return m_pCancel; }
    CWxBitmapButton* UnsetButton() const { return m_pUnset; }

public slots:
    // OK: the checks, then accept.
    void OnOk();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void FillWeekdayCombo();
    void OnModeChanged(int mode);
    void ShowModeControls();
    void SetDay(int weekday, bool on);
    bool IsMondayToFriday() const;
    void ChooseByDayOfMonth(bool byDay);
    void OnDayOfMonthChosen(int index);
    void OnWeekChosen();
    void FitSize();

    bool m_bMondayFirst = false;
    QDate m_start;
    int m_nMode = kWeekly;

    QVBoxLayout* m_pRows = nullptr;
    QWidget* m_pCycleRow = nullptr;
    QWidget* m_pDaysRow = nullptr;
    QWidget* m_pMonthDayRow = nullptr;
    QWidget* m_pMonthWeekRow = nullptr;
    CFocusComboBox* m_pMode = nullptr;
    CWxEdit* m_pCycle = nullptr;
    CWxStatic* m_pUnit = nullptr;
    std::array<CFocusButton*, 7> m_pDays{};
    QRadioButton* m_pByDay = nullptr;
    QRadioButton* m_pByWeek = nullptr;
    CFocusComboBox* m_pDayOfMonth = nullptr;
    CFocusComboBox* m_pWeek = nullptr;
    CFocusComboBox* m_pWeekday = nullptr;
    CWxStatic* m_pStartLabel = nullptr;
    CFocusDateButton* m_pEnd = nullptr;
    CFocusButton* m_pClearEnd = nullptr;
    CWxBitmapButton* m_pOk = nullptr;
    CWxBitmapButton* m_pCancel = nullptr;
    CWxBitmapButton* m_pUnset = nullptr;
};

}  // namespace wexo
