#pragma once

#include <cstdint>
#include <string>

#include "base/clock.h"
#include "base/result.h"

namespace wexo {

// A moment in the machine's local time zone, from the C library.
struct LocalTime {
    int nYear = 0;
    int nMonth = 0;  // 1..12
    int nDay = 0;    // 1..31
    int nHour = 0;
    int nMinute = 0;
    int nSecond = 0;
    int nWeekday = 0;  // 0 = Sunday .. 6 = Saturday
    int nYearDay = 0;  // 0..365
};

// The local fields of t, or WX_E_TIME_CONVERT when t lies outside what the C
// library can convert.
WxResult ToLocalTime(UnixTime t, LocalTime& local);

// The time of a local date and time of day, daylight saving decided by the
// system. Fields out of range are carried over (day 32 is the next month's
// first). WX_E_TIME_CONVERT when the C library cannot convert it.
WxResult MakeLocalTime(int year, int month, int day, int hour, int minute, int second, UnixTime& t);

// Local midnight of the day of t.
WxResult LocalMidnight(UnixTime t, UnixTime& midnight);

// The calendar day of a date, counted in days from 1970-01-01 (negative
// before). Differences of day numbers count calendar days, whatever the
// length of the days between them.
std::int64_t DayNumber(std::int64_t year, int month, int day);
void DateOfDayNumber(std::int64_t dayNumber, int& year, int& month, int& day);

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// "%04d%02d%02d": the occurrence key of a date.
std::string DateKey(int year, int month, int day);

// Today's occurrence key from the clock's now.
WxResult TodayKey(std::string& key);

}  // namespace wexo
