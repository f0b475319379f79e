/*
 * Places a time into a bucket relative to the moment Start ran: before today, today, tomorrow,
 * this week, next week, this month or later. Start fixes today's day number, year, month and week
 * number, and whether weeks begin on Monday. Bucket must be called after Start and compares by
 * local calendar day. DateBucket does both steps for a single time.
 */
#include "planning/grouping.h"
#include "planning/local_time.h"

namespace wexo {

namespace {

// The week number of strftime's "%W" (weeks begin on Monday, the days before
// the year's first Monday are week 0); with Sunday weeks a Sunday joins the
// following Monday's week.
int WeekNumber(const LocalTime& local, bool mondayWeeks) {
    // (nWeekday + 6) % 7 gives the days since Monday. Example: year day 10 on a Wednesday gives
    // (10 + 7 − 2) / 7 = 2.
    int week = (local.nYearDay + 7 - (local.nWeekday + 6) % 7) / 7;
    if (!mondayWeeks && local.nWeekday == 0) ++week;
    return week;
}

}  // namespace

WxResult DateBuckets::Start(std::string_view weekStart) {
    LocalTime now;
    if (WxResult r = ToLocalTime(Now(), now)) return r;
    // Any value other than "Monday" selects Sunday weeks.
    m_bMondayWeeks = weekStart == "Monday";
    m_nToday = DayNumber(now.nYear, now.nMonth, now.nDay);
    m_nYear = now.nYear;
    m_nMonth = now.nMonth;
    m_nWeek = WeekNumber(now, m_bMondayWeeks);
    return WX_OK;
}

WxResult DateBuckets::Bucket(UnixTime t, int& bucket) const {
    LocalTime local;
    if (WxResult r = ToLocalTime(t, local)) return r;
    const std::int64_t days = DayNumber(local.nYear, local.nMonth, local.nDay) - m_nToday;
    if (days < 0) bucket = kBucketBeforeToday;
    else if (days == 0) bucket = kBucketToday;
    else if (days == 1) bucket = kBucketTomorrow;
    else {
        const int week = WeekNumber(local, m_bMondayWeeks);
        const bool sameYear = local.nYear == m_nYear;
        if (sameYear && week == m_nWeek) bucket = kBucketThisWeek;
        else if (sameYear && week == m_nWeek + 1) bucket = kBucketNextWeek;
        else if (sameYear && local.nMonth == m_nMonth) bucket = kBucketThisMonth;
        else bucket = kBucketLater;
    }
    return WX_OK;
}

WxResult DateBucket(UnixTime t, std::string_view weekStart, int& bucket) {
    DateBuckets buckets;
    if (WxResult r = buckets.Start(weekStart)) return r;
    return buckets.Bucket(t, bucket);
}

}  // namespace wexo
