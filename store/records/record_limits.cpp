/*
 * Range and value checks for record fields: a time passes when zero or between kEarliestTime and
 * kLatestTime, an attribute only when it is in a fixed set, and an occurrence key when it is empty
 * or an eight-digit YYYYMMDD that names a real calendar day from 1970 on.
 */
#include "store/record_limits.h"

namespace wexo {

bool IsCarriedTime(UnixTime t) {
    return t == 0 || (t >= kEarliestTime && t <= kLatestTime);
}

bool IsKnownAttribute(std::string_view attribute) {
    for (std::string_view known : {"", "inbox", "plan", "next", "noplan", "waiting"}) {
        if (attribute == known) return true;
    }
    return false;
}

bool IsOccurrenceKey(std::string_view key) {
    if (key.empty()) return true;
    if (key.size() != 8) return false;
    int digits[8];
    for (std::size_t i = 0; i < 8; ++i) {
        if (key[i] < '0' || key[i] > '9') return false;
        digits[i] = key[i] - '0';
    }
    const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
    const int month = digits[4] * 10 + digits[5];
    const int day = digits[6] * 10 + digits[7];
    if (year < 1970 || month < 1 || month > 12 || day < 1) return false;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // February gains a day only in leap years, so 20240229 passes while 20230229 and 19000229
    // fail.
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

}  // namespace wexo
