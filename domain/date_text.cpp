/*
 * Converts between the date text the command line accepts and UnixTime in local time.
 * ParseDateText reads today, tomorrow or YYYY-MM-DD, optionally followed by HH:MM, checks the
 * ranges and that the result can be carried, and sets a readable error. FormatDateText writes
 * YYYY-MM-DD with an optional HH:MM, and an empty text for 0.
 */
#include "domain/date_text.h"

#include <cstdio>

#include "planning/local_time.h"
#include "store/record_limits.h"

namespace wexo {

bool ParseDateText(const std::string& text, UnixTime& t, bool& hasTime, std::string& error) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    hasTime = false;
    std::string rest;
    LocalTime now;
    if (ToLocalTime(Now(), now) != WX_OK) {
        error = "the current date cannot be read";
        return false;
    }
    auto take = [&](const char* word, int offset) {
        // rfind at position 0 is a prefix test, so "tomorrow 09:30" takes tomorrow and leaves "
        // 09:30" as the rest.
        if (text.rfind(word, 0) != 0) return false;
        // tomorrow only adds 1 to the day, so on a 31st the day passed on is 32.
        year = now.nYear, month = now.nMonth, day = now.nDay + offset;
        rest = text.substr(std::string(word).size());
        return true;
    };
    if (!take("today", 0) && !take("tomorrow", 1)) {
        int consumed = 0;
        // %n records how far the date reached, so a time may follow it.
        if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &consumed) != 3) {
            error = "cannot read the date \"" + text +
                    "\" (YYYY-MM-DD, today or tomorrow, with an optional HH:MM)";
            return false;
        }
        rest = text.substr(static_cast<size_t>(consumed));
        if (year < 1970 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
            error = "no such date: " + text;
            return false;
        }
    }
    if (!rest.empty()) {
        int consumed = 0;
        const char* p = rest.c_str();
        // One space or a T may separate date and time, and nothing may follow HH:MM.
        if (*p == ' ' || *p == 'T') ++p;
        if (std::sscanf(p, "%2d:%2d%n", &hour, &minute, &consumed) != 2 || p[consumed] != '\0' ||
            hour > 23 || minute > 59 || hour < 0 || minute < 0) {
            error = "cannot read the time in \"" + text + "\" (HH:MM)";
            return false;
        }
        hasTime = true;
    }
    if (MakeLocalTime(year, month, day, hour, minute, 0, t) != WX_OK) {
        error = "the date " + text + " cannot be converted";
        return false;
    }
    // A time of 0 is "no date", and others outside these would come back
    // from another device's zone as no date or another day.
    if (t == 0 || !IsCarriedTime(t)) {
        error =
            "the date " + text + " cannot be kept: dates run from 1970-01-02 to 9999-12-30 (UTC)";
        return false;
    }
    return true;
}

std::string FormatDateText(UnixTime t, bool withTime) {
    if (t == 0) return {};
    LocalTime local;
    // A time that cannot be converted prints as ?.
    if (ToLocalTime(t, local) != WX_OK) return "?";
    char buffer[32];
    if (withTime)
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d", local.nYear, local.nMonth,
                      local.nDay, local.nHour, local.nMinute);
    else
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", local.nYear, local.nMonth,
                      local.nDay);
    return buffer;
}

}  // namespace wexo
