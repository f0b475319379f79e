/*
 * Recognises Chinese repeats, dates and times for quick add. Each matcher gets the Line and a byte
 * offset, and returns a Match ending at nEnd, or nothing when the text there does not read as a
 * whole. OneOf's result is used as the byte length of the listed word found at a position, with 0
 * for none. Relative dates count from the Line's today day number.
 */
#include <algorithm>

#include "quick_add_match.h"

namespace wexo::quickadd {

namespace {

constexpr std::string_view kWeekWords[] = {"个星期", "個星期", "个礼拜", "個禮拜", "星期",
                                           "礼拜",   "禮拜",   "周",     "週"};
constexpr std::string_view kMonthWords[] = {"个月", "個月", "月"};
constexpr std::string_view kAfterWords[] = {"以后", "以後", "之后", "之後", "后", "後"};

struct DayChar {
    std::string_view text;
    int weekday;
};
// 日 and 天 both stand for Sunday.
constexpr DayChar kDayChars[] = {{"一", 1}, {"二", 2}, {"三", 3}, {"四", 4},
                                 {"五", 5}, {"六", 6}, {"日", 0}, {"天", 0}};

// Returns the byte length of the weekday character at `at`, or 0 when there is none. weekday is
// only set on a hit.
std::size_t DayCharAt(std::string_view text, std::size_t at, int& weekday) {
    for (const DayChar& d : kDayChars)
        if (text.substr(at, d.text.size()) == d.text) {
            weekday = d.weekday;
            return d.text.size();
        }
    return 0;
}

// Numbers count as a quantity before these ("每周一次": once a week).
bool StartsCount(std::string_view text, std::size_t at) {
    return OneOf(text, at, {"次", "回", "遍"}) > 0;
}

Match DateMatch(std::int64_t day, std::size_t end) {
    Match m;
    m.field = QuickAddField::Date;
    m.nDay = day;
    m.nEnd = end;
    return m;
}

// The weekdays after "每周": "一三五", "一、三", "一和三".
std::size_t DayList(std::string_view text, std::size_t at, std::vector<int>& days) {
    // end moves only past a weekday, so a trailing separator is not consumed: in '一、三和' the list
    // ends after 三. A weekday named twice is kept once.
    std::size_t p = at;
    std::size_t end = at;
    while (true) {
        int weekday = 0;
        const std::size_t n = DayCharAt(text, p, weekday);
        if (n == 0) break;
        if (std::find(days.begin(), days.end(), weekday) == days.end()) days.push_back(weekday);
        p += n;
        end = p;
        p += OneOf(text, p, {"、", "，", ",", "和", "及"});
    }
    return end - at;
}

// What follows a repeat: "一次" (once) is part of it; any other count
// ("每天两次") cannot be kept in a rule.
bool TakeCount(std::string_view text, std::size_t& end) {
    // No number, or a number not followed by 次, 回 or 遍, leaves end alone. '每天两次' fails here with
    // count 2, while '每天一次' takes 一次 into the repeat.
    int count = 0;
    const std::size_t n = ChineseNumberAt(text, end, count);
    if (n == 0 || !StartsCount(text, end + n)) return true;
    if (count != 1) return false;
    end += n + OneOf(text, end + n, {"次", "回", "遍"});
    return true;
}

}  // namespace

std::optional<Match> ChineseRepeat(const Line& line, std::size_t at) {
    const std::string_view text = line.text;
    // Only text starting with 每 is a repeat.
    std::size_t p = at + OneOf(text, at, {"每"});
    if (p == at) return std::nullopt;
    Match m;
    m.field = QuickAddField::Repeat;
    QuickAddRepeat& r = m.repeat;
    if (std::size_t workdays = OneOf(text, p, {"个工作日", "個工作日", "工作日"})) {
        r.sMode = "weekly";
        r.vWeekdays = {1, 2, 3, 4, 5};
        p += workdays;
    } else if (std::size_t weekend = OneOf(text, p, {"周末", "週末"})) {
        r.sMode = "weekly";
        r.vWeekdays = {6, 0};
        p += weekend;
    } else {
        int cycle = 1;
        if (std::size_t number = ChineseNumberAt(text, p, cycle)) {
            // A cycle below 1, as in '每0天', is no repeat.
            if (cycle < 1) return std::nullopt;
            p += number;
        }
        r.nCycle = cycle;
        if (std::size_t days = OneOf(text, p, {"天", "日"})) {
            r.sMode = "daily";
            p += days;
        } else if (std::size_t weeks = OneOf(text, p, kWeekWords)) {
            r.sMode = "weekly";
            p += weeks;
            const std::size_t listAt = p;
            std::vector<int> listed;
            p += DayList(text, p, listed);
            // DayList has read the number before 次 as a weekday, so it is read again from its
            // three UTF-8 bytes. In '每周一次', 一 is taken back out of the days and 次 consumed, while
            // '每周三次' fails because the count is 3.
            if (p > listAt && StartsCount(text, p)) {
                // "每周一次", "每周三次": the last "day" was a count.
                int count = 0;
                ChineseNumberAt(text, p - 3, count);
                if (count != 1) return std::nullopt;
                listed.pop_back();
                p += OneOf(text, p, {"次", "回", "遍"});
            }
            // With no day listed, vWeekdays stays empty, which means the start's weekday.
            r.vWeekdays = listed;
        } else if (std::size_t months = OneOf(text, p, kMonthWords)) {
            r.sMode = "monthly";
            p += months;
            int day = 0;
            if (std::size_t d = ChineseNumberAt(text, p, day)) {
                // A number without 号, 號 or 日 is left unread for TakeCount, which then refuses
                // '每月2次'.
                if (std::size_t unit = OneOf(text, p + d, {"号", "號", "日"})) {
                    // Only days 1 to 28 are kept, days that every month has.
                    if (day < 1 || day > 28) return std::nullopt;
                    r.nMonthDay = day;
                    p += d + unit;
                }
            }
        } else if (std::size_t years = OneOf(text, p, {"年"})) {
            r.sMode = "yearly";
            p += years;
        } else {
            return std::nullopt;
        }
    }
    if (!TakeCount(text, p)) return std::nullopt;
    m.nEnd = p;
    return m;
}

std::optional<Match> ChineseDate(const Line& line, std::size_t at) {
    const std::string_view text = line.text;
    // 今晚 and 明早 name a part of the day too: the time after them reads it.
    if (std::size_t n = OneOf(text, at, {"今天", "今日", "今晚", "今早"}))
        return DateMatch(line.nToday, at + n);
    if (std::size_t n = OneOf(text, at, {"明天", "明日", "明晚", "明早"}))
        return DateMatch(line.nToday + 1, at + n);
    // Matched from 大, 大后天 is consumed whole, so the 后天 inside it is never read as today + 2.
    if (std::size_t n = OneOf(text, at, {"大后天", "大後天"}))
        return DateMatch(line.nToday + 3, at + n);
    if (std::size_t n = OneOf(text, at, {"后天", "後天"}))
        return DateMatch(line.nToday + 2, at + n);

    // Weeks: 下周五, 下周, 这周五, 周五.
    int weeksAhead = -1;  // -1: the next such day
    std::size_t p = at;
    // 下 (3 bytes) gives next week and 下下 (6 bytes) the week after. Without a week word after it, p
    // stays at `at` and the forms further down are tried.
    if (std::size_t n = OneOf(text, at, {"下下", "下"})) {
        if (std::size_t w = OneOf(text, at + n, kWeekWords))
            weeksAhead = n == 3 ? 1 : 2, p = at + n + w;
    } else if (std::size_t t = OneOf(text, at, {"这", "這", "本"})) {
        if (std::size_t w = OneOf(text, at + t, kWeekWords)) weeksAhead = 0, p = at + t + w;
    } else if (std::size_t w = OneOf(text, at, {"星期", "礼拜", "禮拜", "周", "週"})) {
        // Not after a number or a word that makes it another week ("两周",
        // "上周一", "每周一").
        static constexpr std::string_view kBefore[] = {
            "一", "二", "两", "兩", "三", "四", "五", "六", "七", "八", "九",
            "十", "几", "幾", "上", "下", "这", "這", "本", "每", "个", "個"};
        // Blocked after an ASCII digit or a listed word: '两周' is a count, '每周一' a repeat and '上周一'
        // a past week.
        bool blocked = at > 0 && line.text[at - 1] >= '0' && line.text[at - 1] <= '9';
        for (std::string_view word : kBefore)
            if (at >= word.size() && text.substr(at - word.size(), word.size()) == word)
                blocked = true;
        if (blocked) return std::nullopt;
        p = at + w;
        int weekday = 0;
        const std::size_t d = DayCharAt(text, p, weekday);
        // '周一次' is a count, not a date.
        if (d == 0 || StartsCount(text, p + d)) return std::nullopt;
        return DateMatch(NextWeekday(line, weekday), p + d);
    }
    if (p != at) {
        // 下周末 and 这周末 are no date.
        if (OneOf(text, p, {"末"})) return std::nullopt;
        // Without a weekday, Monday (1) is meant, so 下周 gives next week's Monday.
        int weekday = 1;
        const std::size_t d = DayCharAt(text, p, weekday);
        if (d == 0 && weeksAhead == 0) return std::nullopt;  // 这周: no day
        const std::int64_t date = WeekdayInWeek(line, weekday, weeksAhead);
        if (date < line.nToday) return std::nullopt;
        return DateMatch(date, p + d);
    }

    // Counted from today: 3天后, 两周后, 1个月后; dates: 12月24日, 2026年12月24日.
    if (IsAsciiAlnumBefore(text, at)) return std::nullopt;
    int year = 0;
    p = at;
    // Four digits count as a year only before 年. Otherwise they are read again below as the count
    // or the month.
    if (std::size_t y = DigitsAt(text, at, 4, year); y == 4) {
        if (std::size_t unit = OneOf(text, at + y, {"年"}))
            p = at + y + unit;
        else
            year = 0;
    } else {
        year = 0;
    }
    int count = 0;
    const std::size_t n = ChineseNumberAt(text, p, count);
    if (n == 0) return std::nullopt;
    p += n;
    if (year == 0) {
        std::size_t unit = 0;
        std::int64_t date = 0;
        if ((unit = OneOf(text, p, {"天", "日"}))) {
            date = line.nToday + count;
        } else if ((unit = OneOf(text, p,
                                 {"个星期", "個星期", "个礼拜", "個禮拜", "星期", "周", "週"}))) {
            date = line.nToday + 7 * count;
        } else if ((unit = OneOf(text, p, {"个月", "個月"}))) {
            date = AddMonths(line.nToday, count);
        }
        // A count with a unit is a date only before 后, 以后, 之后 and their traditional forms. '3天后'
        // is today + 3 and '两周后' today + 14, while '3天' or '24日' alone reads as nothing.
        if (unit) {
            if (std::size_t after = OneOf(text, p + unit, kAfterWords))
                return DateMatch(date, p + unit + after);
            if (OneOf(text, p,
                      {"个月", "個月", "个星期", "個星期", "个礼拜", "個禮拜", "星期", "周", "週"}))
                return std::nullopt;
        }
    }
    const std::size_t monthUnit = OneOf(text, p, {"月"});
    if (monthUnit == 0) return std::nullopt;
    int day = 0;
    const std::size_t d = ChineseNumberAt(text, p + monthUnit, day);
    if (d == 0) return std::nullopt;
    const std::size_t dayUnit = OneOf(text, p + monthUnit + d, {"日", "号", "號"});
    if (dayUnit == 0) return std::nullopt;
    // With a year, the date must be valid as given. Without one, ComingDate chooses the year.
    const auto date = year ? ValidDate(year, count, day) : ComingDate(line, count, day);
    if (!date) return std::nullopt;
    return DateMatch(*date, p + monthUnit + d + dayUnit);
}

std::optional<Match> ChineseTime(const Line& line, std::size_t at) {
    const std::string_view text = line.text;
    enum class Part { None, Morning, Noon, Afternoon, Night };
    struct PartWord {
        std::string_view text;
        Part part;
    };
    static constexpr PartWord kParts[] = {
        {"上午", Part::Morning},   {"早上", Part::Morning},   {"早晨", Part::Morning},
        {"凌晨", Part::Night},     {"中午", Part::Noon},      {"下午", Part::Afternoon},
        {"傍晚", Part::Afternoon}, {"晚上", Part::Afternoon}, {"夜里", Part::Afternoon},
        {"夜裡", Part::Afternoon},
    };
    Part part = Part::None;
    std::size_t p = at;
    for (const PartWord& w : kParts)
        if (text.substr(at, w.text.size()) == w.text) {
            part = w.part;
            p += w.text.size();
            break;
        }
    if (part == Part::None) {
        // Without a part word, a time right after an ASCII letter or digit is not read.
        if (IsAsciiAlnumBefore(text, at)) return std::nullopt;
        if (at >= 3 && OneOf(text, at - 3, {"晚"})) part = Part::Afternoon;  // 今晚8点
    }

    int hour = 0, minute = 0;
    std::size_t end = 0;
    // An hour of one or two digits before an ASCII or full-width colon needs exactly two minute
    // digits, so '下午8:5' is refused.
    if (std::size_t h = DigitsAt(text, p, 2, hour); h > 0 && OneOf(text, p + h, {":", "："})) {
        const std::size_t colon = OneOf(text, p + h, {":", "："});
        if (DigitsAt(text, p + h + colon, 2, minute) != 2) return std::nullopt;
        end = p + h + colon + 2;
        // A full-width colon is 3 bytes long, so it is read here even without a part word.
        if (part == Part::None && colon == 1) return std::nullopt;  // 18:30 is read as English
    } else {
        const std::size_t n = ChineseNumberAt(text, p, hour);
        if (n == 0) return std::nullopt;
        const std::size_t mark = OneOf(text, p + n, {"点", "點", "时", "時"});
        if (mark == 0) return std::nullopt;
        end = p + n + mark;
        if (std::size_t half = OneOf(text, end, {"半"})) {
            minute = 30;
            end += half;
        } else if (std::size_t quarter = OneOf(text, end, {"一刻"})) {
            minute = 15;
            end += quarter;
        } else if (std::size_t quarters = OneOf(text, end, {"三刻"})) {
            minute = 45;
            end += quarters;
        } else if (std::size_t m = ChineseNumberAt(text, end, minute)) {
            if (std::size_t unit = OneOf(text, end + m, {"分"})) {
                end += m + unit;
            } else if (m == 2 && text[end] >= '0' && text[end] <= '9') {
                end += m;  // 3点15
            } else {
                minute = 0;
            }
        }
    }
    if (minute > 59) return std::nullopt;
    // Examples: 下午3点 is 15:00, 晚上12点 stays 12:00, 中午1点 becomes 13:00 while 中午11点 stays 11:00, and
    // 凌晨12点 is 0:00.
    switch (part) {
        case Part::Afternoon:
            if (hour < 12) hour += 12;
            break;
        case Part::Noon:
            if (hour < 11) hour += 12;
            break;
        case Part::Night:
            if (hour == 12) hour = 0;
            break;
        default:
            break;
    }
    // Checked after the shift, so 晚上24点 stays 24 and fails.
    if (hour > 23) return std::nullopt;
    Match m;
    m.field = QuickAddField::Time;
    m.nHour = hour;
    m.nMinute = minute;
    m.nEnd = end;
    return m;
}

}  // namespace wexo::quickadd
