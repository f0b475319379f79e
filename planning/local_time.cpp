#include "planning/local_time.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "planning/planning_result.h"

namespace wexo {

namespace {

constexpr std::int64_t kSpan = 86400;

bool OffsetAt(time_t value, long& offset) {
    struct tm tm {};
    if (!localtime_r(&value, &tm)) return false;
    offset = tm.tm_gmtoff;
    return true;
}

// The C library reads the zone's rule text again at every conversion of a
// time after the zone's last listed change, which is most times people
// plan; grouping thousands of tasks pays for it. The offset from UTC changes
// at most once a day, so it is looked up once per UTC day when it is the
// same at both ends of the day, and the fields are worked out from it.
class OffsetCache {
public:
    bool Find(std::int64_t t, long& offset) {
        CheckZone();
        const std::int64_t span = t >= 0 ? t / kSpan : (t - kSpan + 1) / kSpan;
        Slot& slot = m_slots[static_cast<std::uint64_t>(span) % kSlots];
        if (slot.bUsed && slot.nSpan == span) {
            offset = slot.nOffset;
            return slot.bSteady;
        }
        const std::int64_t first = span * kSpan;
        long atFirst = 0, atLast = 0;
        if (first < std::numeric_limits<time_t>::min() ||
            first + kSpan > std::numeric_limits<time_t>::max() ||
            !OffsetAt(static_cast<time_t>(first), atFirst) ||
            !OffsetAt(static_cast<time_t>(first + kSpan - 1), atLast))
            return false;
        // A day with a change is converted the slow way, every time.
        slot = Slot{true, atFirst == atLast, span, atFirst};
        if (!slot.bSteady) return false;
        offset = atFirst;
        return true;
    }

private:
    static constexpr std::size_t kSlots = 512;
    struct Slot {
        bool bUsed = false;
        bool bSteady = false;
        std::int64_t nSpan = 0;
        long nOffset = 0;
    };

    // A new TZ, or a tzset that read another zone, empties the cache.
    void CheckZone() {
        const char* tz = std::getenv("TZ");
        const bool same = m_bZoneSet == (tz != nullptr) && (!tz || m_sZone == tz) &&
                          m_pNames[0] == tzname[0] && m_pNames[1] == tzname[1] &&
                          m_nTimezone == timezone;
        if (same) return;
        m_bZoneSet = tz != nullptr;
        m_sZone = tz ? tz : "";
        m_pNames[0] = tzname[0];
        m_pNames[1] = tzname[1];
        m_nTimezone = timezone;
        for (Slot& slot : m_slots) slot.bUsed = false;
    }

    bool m_bZoneSet = false;
    std::string m_sZone;
    const char* m_pNames[2] = {nullptr, nullptr};
    long m_nTimezone = 0;
    Slot m_slots[kSlots];
};

}  // namespace

WxResult ToLocalTime(UnixTime t, LocalTime& local) {
    if (t < std::numeric_limits<time_t>::min() || t > std::numeric_limits<time_t>::max())
        return WX_E_TIME_CONVERT;
    thread_local OffsetCache cache;
    long offset = 0;
    if (cache.Find(t, offset)) {
        const std::int64_t seconds = t + offset;
        std::int64_t days = seconds / 86400;
        std::int64_t rest = seconds % 86400;
        if (rest < 0) {
            rest += 86400;
            --days;
        }
        DateOfDayNumber(days, local.nYear, local.nMonth, local.nDay);
        local.nHour = static_cast<int>(rest / 3600);
        local.nMinute = static_cast<int>(rest % 3600 / 60);
        local.nSecond = static_cast<int>(rest % 60);
        local.nWeekday = static_cast<int>(((days + 4) % 7 + 7) % 7);  // 1970-01-01: a Thursday
        local.nYearDay = static_cast<int>(days - DayNumber(local.nYear, 1, 1));
        return WX_OK;
    }
    const time_t value = static_cast<time_t>(t);
    struct tm tm {};
    if (!localtime_r(&value, &tm)) return WX_E_TIME_CONVERT;
    local.nYear = tm.tm_year + 1900;
    local.nMonth = tm.tm_mon + 1;
    local.nDay = tm.tm_mday;
    local.nHour = tm.tm_hour;
    local.nMinute = tm.tm_min;
    local.nSecond = tm.tm_sec;
    local.nWeekday = tm.tm_wday;
    local.nYearDay = tm.tm_yday;
    return WX_OK;
}

WxResult MakeLocalTime(int year, int month, int day, int hour, int minute, int second,
                       UnixTime& t) {
    if (year < std::numeric_limits<int>::min() + 1900) return WX_E_TIME_CONVERT;
    struct tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    // mktime's -1 is also a valid time; an untouched weekday tells the failure.
    tm.tm_wday = -1;
    const time_t value = mktime(&tm);
    if (value == static_cast<time_t>(-1) && tm.tm_wday == -1) return WX_E_TIME_CONVERT;
    t = static_cast<UnixTime>(value);
    return WX_OK;
}

WxResult LocalMidnight(UnixTime t, UnixTime& midnight) {
    LocalTime local;
    if (WxResult r = ToLocalTime(t, local)) return r;
    return MakeLocalTime(local.nYear, local.nMonth, local.nDay, 0, 0, 0, midnight);
}

// Howard Hinnant's days-from-civil and its inverse (proleptic Gregorian).
std::int64_t DayNumber(std::int64_t year, int month, int day) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yoe = year - era * 400;
    const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void DateOfDayNumber(std::int64_t dayNumber, int& year, int& month, int& day) {
    dayNumber += 719468;
    const std::int64_t era = (dayNumber >= 0 ? dayNumber : dayNumber - 146096) / 146097;
    const std::int64_t doe = dayNumber - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

bool IsLeapYear(int year) {
    return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return (month == 2 && IsLeapYear(year)) ? 29 : kDays[month - 1];
}

std::string DateKey(int year, int month, int day) {
    char key[40];
    std::snprintf(key, sizeof key, "%04d%02d%02d", year, month, day);
    return key;
}

WxResult TodayKey(std::string& key) {
    LocalTime now;
    if (WxResult r = ToLocalTime(Now(), now)) return r;
    key = DateKey(now.nYear, now.nMonth, now.nDay);
    return WX_OK;
}

}  // namespace wexo
