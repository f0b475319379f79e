#pragma once

#include <QCalendarWidget>
#include <QDate>

#include "uikit/wx_bitmap_button.h"
#include "uikit/wx_clock.h"

class CWxWnd;

// The month calendar of a date button's pop-up, in the kit's colours.
class CDateMonthCalCtrl : public QCalendarWidget {
    Q_OBJECT
public:
    explicit CDateMonthCalCtrl(QWidget* parent = nullptr);
};

// A button that shows a date as "yyyy/MM/dd", or its placeholder when it
// has none, and opens a month calendar below itself on each click (a click
// within 200 ms of the previous toggle is ignored). Picking a day closes
// the calendar and sets the date; a click elsewhere only closes it.
class CDateButton : public CWxBitmapButton {
    Q_OBJECT
public:
    explicit CDateButton(QWidget* parent = nullptr);
    ~CDateButton() override;

    void SetPlaceholder(const QString& placeholder);
    const QString& Placeholder() const { return m_sPlaceholder; }
    // An invalid date shows the placeholder.
    void SetDate(const QDate& date);
    QDate Date() const { return m_date; }
    bool HasDate() const { return m_date.isValid(); }
    // The earliest date the calendar offers; invalid for no limit.
    void SetMinimumDate(const QDate& date);

    void SetDateColors(const QColor& date, const QColor& placeholder);

    CDateMonthCalCtrl* Calendar() const { return m_pCalendar; }
    CWxWnd* CalendarPopup() const { return m_pPopup; }
    bool IsCalendarShown() const;
    CWxToggleGuard& ToggleGuard() { return m_toggle; }
    // What a click does: open or close the calendar (with the guard).
    void ToggleCalendar();
    void ShowCalendar();
    void HideCalendar();

    static QString FormatDate(const QDate& date);

signals:
    void datePicked(const QDate& date);
    void calendarShown();
    void calendarHidden();

private:
    void OnPicked(const QDate& date);
    void UpdateText();

    QString m_sPlaceholder;
    QDate m_date;
    QColor m_crDate = QColor(80, 80, 80);
    QColor m_crPlaceholder = QColor(153, 153, 153);
    CWxWnd* m_pPopup = nullptr;
    CDateMonthCalCtrl* m_pCalendar = nullptr;
    CWxToggleGuard m_toggle;
};
