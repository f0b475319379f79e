#include <gtest/gtest.h>

#include <ctime>
#include <random>

#include "planning/local_time.h"
#include "planning_support.h"

using namespace wexo;
using namespace wexo::test;

namespace {

// The fields the C library gives, for comparison.
LocalTime Reference(UnixTime t) {
    const time_t value = static_cast<time_t>(t);
    struct tm tm {};
    localtime_r(&value, &tm);
    return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                     tm.tm_min,         tm.tm_sec,     tm.tm_wday, tm.tm_yday};
}

void ExpectSame(UnixTime t, const char* zone) {
    LocalTime local;
    ASSERT_EQ(ToLocalTime(t, local), WX_OK) << t;
    const LocalTime expected = Reference(t);
    EXPECT_TRUE(local.nYear == expected.nYear && local.nMonth == expected.nMonth &&
                local.nDay == expected.nDay && local.nHour == expected.nHour &&
                local.nMinute == expected.nMinute && local.nSecond == expected.nSecond &&
                local.nWeekday == expected.nWeekday && local.nYearDay == expected.nYearDay)
        << zone << " at " << t;
}

// Conversions answer as the C library does, in zones with daylight saving
// time, half and quarter hour offsets and a half hour change, around every
// change of the years people plan in and at random moments, also after the
// zone changed within the process.
TEST(LocalTimeConversion, shouldGiveWhatTheCLibraryGives) {
    const char* zones[] = {"UTC",          "Asia/Shanghai",      "America/New_York",
                           "Asia/Kolkata", "Asia/Kathmandu",     "Australia/Lord_Howe",
                           "America/St_Johns", "Europe/London",  "Pacific/Chatham"};
    std::mt19937_64 random(5);
    for (const char* zone : zones) {
        ScopedTimeZone tz(zone);
        for (UnixTime t = 0; t < 4102444800; t += 86400 * 7 + 3607) ExpectSame(t, zone);
        for (int year = 2020; year <= 2030; ++year) {
            // Every quarter hour through the spring and autumn weekends of
            // both hemispheres.
            for (int month : {3, 4, 9, 10, 11}) {
                const UnixTime from = Local(year, month, 1) - 86400;
                for (UnixTime t = from; t < from + 40 * 86400; t += 899) ExpectSame(t, zone);
            }
        }
        for (int i = 0; i < 20000; ++i)
            ExpectSame(static_cast<UnixTime>(random() % 4102444800ULL), zone);
        ExpectSame(-86400 * 365 - 17, zone);
    }
}

}  // namespace
