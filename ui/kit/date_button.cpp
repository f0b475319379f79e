/*
 * Provides a button that shows a date as yyyy/MM/dd, or a placeholder when no date is set, and
 * opens a calendar pop-up beneath itself. CDateButton owns a CWxWnd pop-up that holds a restyled
 * CDateMonthCalCtrl. Clicking or activating a day stores the date, hides the pop-up and emits
 * datePicked. Showing the pop-up sets the shared g_bPopupActive flag to 1, and hiding it, or
 * destroying a button whose calendar is open, sets the flag back to 0. Toggling passes through
 * m_toggle, which the pop-up's hidden handler also marks.
 */
#include "uikit/date_button.h"

#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

#include "uikit/popup_state.h"
#include "uikit/wx_colors.h"
#include "uikit/wx_pictures.h"
#include "uikit/wx_wnd.h"

namespace {

// Takes frame 0 of the named 16 by 16 strip at device pixel ratios 1 and 2, so the arrow stays
// sharp on high-density screens.
QIcon ArrowIcon(const char* name) {
    QIcon icon;
    const WxPictureStrip strip(QString::fromLatin1(name), 16, 16);
    for (qreal dpr : {1.0, 2.0}) icon.addPixmap(strip.Frame(0, dpr));
    return icon;
}

}  // namespace

CDateMonthCalCtrl::CDateMonthCalCtrl(QWidget* parent) : QCalendarWidget(parent) {
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setGridVisible(false);
    setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    // The selectors use the object names Qt gives the calendar's internal navigation bar and
    // table. The month arrows below are found by the same kind of name, and a child that is not
    // found is simply skipped.
    setStyleSheet(QStringLiteral(
        "QWidget#qt_calendar_navigationbar { background-color: #2f7fcf; }"
        "QWidget#qt_calendar_navigationbar QToolButton { color: white; background: transparent;"
        " border: none; border-radius: 3px; padding: 2px 6px; font-weight: 600; }"
        "QWidget#qt_calendar_navigationbar QToolButton:hover { background: #4b93da; }"
        "QWidget#qt_calendar_navigationbar QToolButton::menu-indicator { image: none; }"
        "QWidget#qt_calendar_navigationbar QSpinBox { color: #202020; background: white;"
        " selection-background-color: #2f7fcf; }"
        "QTableView { background: white; selection-background-color: #2f7fcf;"
        " selection-color: white; outline: 0; }"));
    QTextCharFormat header;
    header.setForeground(QColor(120, 126, 132));
    header.setBackground(QColor(244, 246, 248));
    setHeaderTextFormat(header);
    QTextCharFormat weekend;
    weekend.setForeground(QColor(213, 115, 30));
    setWeekdayTextFormat(Qt::Saturday, weekend);
    setWeekdayTextFormat(Qt::Sunday, weekend);
    if (auto* prev = findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth")))
        prev->setIcon(ArrowIcon("calendar-prev"));
    if (auto* next = findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth")))
        next->setIcon(ArrowIcon("calendar-next"));
}

CDateButton::CDateButton(QWidget* parent) : CWxBitmapButton(parent) {
    SetCentered(false);
    m_pPopup = new CWxWnd(this);
    m_pPopup->SetBackgroundColor(QColor(166, 166, 166));
    m_pCalendar = new CDateMonthCalCtrl(m_pPopup);
    auto* layout = new QVBoxLayout(m_pPopup);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_pCalendar);
    // The owner callback goes through ToggleCalendar, so the same toggle guard applies as for a
    // click on the button.
    m_pPopup->SetOwnerWidget(this, [this] { ToggleCalendar(); });
    connect(m_pCalendar, &QCalendarWidget::clicked, this, &CDateButton::OnPicked);
    // Both signals are connected so a day chosen with the keyboard or by double-click is taken, as
    // well as a single click.
    connect(m_pCalendar, &QCalendarWidget::activated, this, &CDateButton::OnPicked);
    connect(m_pPopup, &CWxWnd::hidden, this, [this] {
        g_bPopupActive = 0;
        m_toggle.Mark();
        emit calendarHidden();
    });
    connect(this, &QAbstractButton::clicked, this, &CDateButton::ToggleCalendar);
    UpdateText();
}

CDateButton::~CDateButton() {
    // Clears the shared flag so that a button destroyed with its calendar open does not leave the
    // flag set.
    if (IsCalendarShown()) g_bPopupActive = 0;
}

QString CDateButton::FormatDate(const QDate& date) {
    return date.isValid() ? date.toString(QStringLiteral("yyyy/MM/dd")) : QString();
}

void CDateButton::SetPlaceholder(const QString& placeholder) {
    m_sPlaceholder = placeholder;
    UpdateText();
}

void CDateButton::SetDate(const QDate& date) {
    m_date = date;
    UpdateText();
}

void CDateButton::SetMinimumDate(const QDate& date) {
    // An invalid date lowers the limit to 1 January of year 100, which in effect removes it.
    m_pCalendar->setMinimumDate(date.isValid() ? date : QDate(100, 1, 1));
}

void CDateButton::SetDateColors(const QColor& date, const QColor& placeholder) {
    m_crDate = date;
    m_crPlaceholder = placeholder;
    UpdateText();
}

void CDateButton::UpdateText() {
    const QColor color = HasDate() ? m_crDate : m_crPlaceholder;
    CWxBitmapButton::SetTextColors(color, color);
    setText(HasDate() ? FormatDate(m_date) : m_sPlaceholder);
}

bool CDateButton::IsCalendarShown() const {
    return m_pPopup->isVisible();
}

void CDateButton::ToggleCalendar() {
    // When the guard refuses the toggle, nothing happens: the calendar is neither shown nor
    // hidden.
    if (!m_toggle.TryToggle()) return;
    if (IsCalendarShown())
        HideCalendar();
    else
        ShowCalendar();
}

void CDateButton::ShowCalendar() {
    // With no date set, the calendar opens on today.
    const QDate shown = HasDate() ? m_date : QDate::currentDate();
    m_pCalendar->setSelectedDate(shown);
    m_pCalendar->setCurrentPage(shown.year(), shown.month());
    m_pPopup->adjustSize();
    // The pop-up is placed one pixel below the button's lower left corner, in the screen
    // coordinates that mapToGlobal gives.
    m_pPopup->move(mapToGlobal(QPoint(0, height() + 1)));
    m_pPopup->show();
    m_pCalendar->setFocus(Qt::PopupFocusReason);
    g_bPopupActive = 1;
    emit calendarShown();
}

void CDateButton::HideCalendar() {
    if (m_pPopup->isVisible()) m_pPopup->hide();
}

void CDateButton::OnPicked(const QDate& date) {
    SetDate(date);
    HideCalendar();
    emit datePicked(date);
}
