/*
 * Converts between Unix seconds and the wire's local-time text "YYYY-MM-DD HH:MM:SS +HHMM".
 * Formatting uses the process's local zone and its offset. Parsing tries a fixed-position reader
 * first and falls back to sscanf, then checks every field and subtracts the zone offset. Zero
 * stands for an absent time in both directions.
 */
#include "wire/wire_time.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace wexo {

namespace {

// Days from 1970-01-01 to the given proleptic Gregorian date (a valid one).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    // Counting years from March puts the leap day at the end of the year. For 1970-01-01, y
    // becomes 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // This is the Gregorian leap rule: 2000 gives February 29 days, and 1900 gives it 28.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// The form every writer of the format uses, "2011-03-04 09:05:00 +0800" or
// without the zone, read without the scanner (a pull reads thousands); it
// gives what the scan gives. False for anything else.
bool ReadPlainForm(std::string_view t, int* fields, int& read) {
    if (t.size() != 19 && t.size() != 25) return false;
    static constexpr char kShape[] = "dddd-dd-dd dd:dd:dd sdddd";
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        const char want = kShape[i];
        // Each position must be a digit, a sign, or the exact separator that kShape holds there; a
        // 19-character text stops before the zone.
        if (want == 'd' ? (c < '0' || c > '9') : want == 's' ? (c != '+' && c != '-') : c != want)
            return false;
    }
    auto number = [&t](std::size_t at, std::size_t digits) {
        int n = 0;
        for (std::size_t i = at; i < at + digits; ++i) n = n * 10 + (t[i] - '0');
        return n;
    };
    static constexpr std::size_t kAt[] = {0, 5, 8, 11, 14, 17};
    static constexpr std::size_t kDigits[] = {4, 2, 2, 2, 2, 2};
    for (int i = 0; i < 6; ++i) fields[i] = number(kAt[i], kDigits[i]);
    read = 6;
    if (t.size() == 25) {
        // The zone is kept as signed HHMM digits: "+0800" gives 800 and "-0530" gives -530.
        fields[6] = (t[20] == '-' ? -1 : 1) * number(21, 4);
        read = 7;
    }
    return true;
}

}  // namespace

Json::Value FormatWireTime(UnixTime t) {
    // Zero and negative times are written as JSON null.
    if (t <= 0) return Json::Value();
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm local{};
    if (!localtime_r(&tt, &local)) return Json::Value();
    // tm_gmtoff is seconds east of UTC, so 19800 prints as "+0530" and -28800 prints as "-0800".
    const long offset = local.tm_gmtoff;
    const long absOffset = std::labs(offset);
    char text[64];
    std::snprintf(text, sizeof text, "%4d-%02d-%02d %02d:%02d:%02d %c%02ld%02ld",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', absOffset / 3600,
                  absOffset % 3600 / 60);
    return Json::Value(text);
}

UnixTime ParseWireTime(std::string_view text) {
    int fields[7] = {};
    int read = 0;
    if (!ReadPlainForm(text, fields, read)) {
        const std::string s(text);
        // The zone is at most a sign and four digits, which keeps the scan
        // free of overflow.
        read = std::sscanf(s.c_str(), "%4d-%2d-%2d %2d:%2d:%2d %5d", &fields[0], &fields[1],
                           &fields[2], &fields[3], &fields[4], &fields[5], &fields[6]);
    }
    const int year = fields[0], month = fields[1], day = fields[2], hour = fields[3],
              minute = fields[4], second = fields[5];
    int zone = fields[6];
    if (read < 6) return 0;
    // A time without a zone is read as UTC.
    if (read == 6) zone = 0;
    // Impossible fields make the time absent rather than another moment.
    if (year < 1970 || year > 9999 || month < 1 || month > 12) return 0;
    if (day < 1 || day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59)
        return 0;
    const int absZone = std::abs(zone);
    if (absZone % 100 > 59) return 0;
    // HHMM becomes seconds: 800 gives 28800, so "1970-01-02 08:00:00 +0800" yields 86400 + 28800 -
    // 28800 = 86400.
    const std::int64_t offset = (zone < 0 ? -1 : 1) * (absZone / 100 * 3600 + absZone % 100 * 60);
    const std::int64_t local =
        DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return local - offset;
}

UnixTime ParseWireTime(const Json::Value& value) {
    // Any non-string value, null included, reads as the absent time 0.
    return value.isString() ? ParseWireTime(std::string_view(value.asString())) : 0;
}

}  // namespace wexo
