/*
 * Reads English pieces of a quick-add line: repeat rules, dates, times, priorities and +, @ or #
 * names. Each one starts at a byte offset in a Line and returns a Match holding the byte just past
 * the piece, or nothing. Each public matcher first checks that `at` starts a word. It then steps
 * through words with Word and After, which find boundaries in line.text but slice line.lower, so
 * Match offsets index both strings. Dates become day numbers relative to line.nToday and
 * line.nWeekday through the calendar helpers. Repeats carry a mode string, a cycle and optional
 * weekdays, and nothing is kept between calls.
 */
#include <algorithm>
#include <cctype>

#include "quick_add_match.h"

namespace wexo::quickadd {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// One spelling of a weekday, numbered 0 Sunday .. 6 Saturday like Line::nWeekday.
struct WeekdayName {
    std::string_view name;
    int weekday;
    bool bAlone;  // read as a day also without "on", "next", "this" or "every"
};

// "sun", "sat" and "wed" are words of their own.
constexpr WeekdayName kWeekdays[] = {
    {"sunday", 0, true},  {"sun", 0, false},     {"monday", 1, true}, {"mon", 1, true},
    {"tuesday", 2, true}, {"tue", 2, true},      {"tues", 2, true},   {"wednesday", 3, true},
    {"wed", 3, false},    {"thursday", 4, true}, {"thu", 4, true},    {"thur", 4, true},
    {"thurs", 4, true},   {"friday", 5, true},   {"fri", 5, true},    {"saturday", 6, true},
    {"sat", 6, false},
};

// With alone set, spellings whose bAlone is false are skipped, so "sat" gives nullopt on its own
// but 6 after "on" or "next".
std::optional<int> Weekday(std::string_view word, bool alone) {
    for (const WeekdayName& w : kWeekdays)
        if (word == w.name && (w.bAlone || !alone)) return w.weekday;
    return std::nullopt;
}

bool IsAny(std::string_view word, std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Offsets come from line.text but the slice comes from line.lower, so comparing against lower-case
// literals ignores the case typed.
std::string_view Word(const Line& line, std::size_t at) {
    return WordAt(line.lower, line.text, at);
}

// The word after the one at `at` (of length `length`); npos when none.
std::size_t After(const Line& line, std::size_t at, std::size_t length) {
    // NextWord needs a blank right after the word, so a word followed directly by a Chinese
    // character has no next word here.
    return NextWord(line.text, at + length);
}

// "12/24", "12/24/2026", "2026-12-24", "2026/12/24".
std::optional<std::int64_t> NumericDate(const Line& line, std::string_view word) {
    // Each part keeps its digit count so the branches below can tell a four-digit year from a one-
    // or two-digit month or day.
    std::vector<std::pair<int, std::size_t>> parts;  // value, digits
    char separator = 0;
    std::size_t p = 0;
    while (p < word.size()) {
        int value = 0;
        // DigitsAt gives 0 for a run longer than four digits, so "12345/1" is refused.
        const std::size_t n = DigitsAt(word, p, 4, value);
        if (n == 0) return std::nullopt;
        parts.push_back({value, n});
        p += n;
        if (p == word.size()) break;
        // Every separator must match the first, so "12/24-2026" is refused; a trailing separator
        // as in "12/" is caught just below.
        if ((word[p] != '/' && word[p] != '-') || (separator && word[p] != separator))
            return std::nullopt;
        separator = word[p++];
        if (p == word.size()) return std::nullopt;
    }
    auto small = [&](std::size_t i) { return parts[i].second <= 2; };
    // Two short parts are month then day, only with slashes: "12/24" goes to ComingDate, "12-24"
    // is refused.
    if (parts.size() == 2 && separator == '/' && small(0) && small(1))
        return ComingDate(line, parts[0].first, parts[1].first);
    if (parts.size() != 3) return std::nullopt;
    // Year first works with either separator; "2026-12-24" gives ValidDate(2026, 12, 24).
    if (parts[0].second == 4 && small(1) && small(2))
        return ValidDate(parts[0].first, parts[1].first, parts[2].first);
    // Year last only with slashes and month before day: "12/24/2026" reads as parts 12, 24, 2026.
    if (separator == '/' && small(0) && small(1) && parts[2].second == 4)
        return ValidDate(parts[2].first, parts[0].first, parts[1].first);
    return std::nullopt;
}

// A time of day at `at`: "9am", "9:30pm", "9 am", "18:30". A plain hour has
// no meaning of its own ("at 9" could be morning or evening).
std::optional<Match> ReadTime(const Line& line, std::size_t at) {
    const std::string_view word = Word(line, at);
    int hour = 0, minute = 0;
    std::size_t p = DigitsAt(word, 0, 2, hour);
    if (p == 0) return std::nullopt;
    bool hasMinutes = false;
    if (p < word.size() && word[p] == ':') {
        // Minutes need exactly two digits, so "9:5" and "9:305" both fail.
        if (DigitsAt(word, p + 1, 2, minute) != 2) return std::nullopt;
        p += 3;
        hasMinutes = true;
    }
    std::string_view marker = word.substr(p);
    std::size_t end = at + word.size();
    // A bare hour counts only when the next word is am or pm: "at 9" yields nothing, while "9 am"
    // ends after "am".
    if (marker.empty() && !hasMinutes) {
        const std::size_t next = After(line, at, word.size());
        if (next == npos) return std::nullopt;
        marker = Word(line, next);
        if (!IsAny(marker, {"am", "pm"})) return std::nullopt;
        end = next + marker.size();
    } else if (marker.empty()) {
        if (const std::size_t next = After(line, at, word.size()); next != npos) {
            if (const std::string_view after = Word(line, next); IsAny(after, {"am", "pm"})) {
                marker = after;
                end = next + after.size();
            }
        }
    }
    if (minute > 59) return std::nullopt;
    if (marker.empty()) {
        if (hour > 23) return std::nullopt;
    } else if (IsAny(marker, {"am", "pm"})) {
        if (hour < 1 || hour > 12) return std::nullopt;
        // 12am becomes 0 and 12pm stays 12; "9pm" gives 9 % 12 + 12 = 21.
        hour = hour % 12 + (marker == "pm" ? 12 : 0);
    } else {
        // Any other suffix, like "9th", means the word is not a time.
        return std::nullopt;
    }
    Match m;
    m.field = QuickAddField::Time;
    m.nEnd = end;
    m.nHour = hour;
    m.nMinute = minute;
    return m;
}

Match DateMatch(std::int64_t day, std::size_t end) {
    Match m;
    m.field = QuickAddField::Date;
    m.nDay = day;
    m.nEnd = end;
    return m;
}

Match RepeatMatch(const char* mode, int cycle, std::size_t end) {
    Match m;
    m.field = QuickAddField::Repeat;
    m.repeat.sMode = mode;
    m.repeat.nCycle = cycle;
    m.nEnd = end;
    return m;
}

// Returns nullptr for any word that is not a unit, which callers treat as no match.
const char* ModeOfUnit(std::string_view unit) {
    if (IsAny(unit, {"day", "days"})) return "daily";
    if (IsAny(unit, {"week", "weeks"})) return "weekly";
    if (IsAny(unit, {"month", "months"})) return "monthly";
    if (IsAny(unit, {"year", "years"})) return "yearly";
    return nullptr;
}

// The days of one word: "mon", "mon,wed", "mon," (a list goes on).
bool WeekdaysOfWord(std::string_view word, std::vector<int>& days) {
    // Days are gathered locally and appended only when the whole word reads, so a failed word
    // leaves `days` untouched.
    std::vector<int> found;
    std::size_t start = 0;
    // start <= size lets the piece after the last comma be read. Empty pieces in the middle or at
    // the end are skipped, so "mon,,wed" and "mon," read.
    while (start <= word.size()) {
        std::size_t comma = word.find(',', start);
        if (comma == npos) comma = word.size();
        const std::string_view piece = word.substr(start, comma - start);
        if (!piece.empty()) {
            auto day = Weekday(piece, false);
            if (!day) return false;
            found.push_back(*day);
        } else if (comma != word.size() && start == 0) {
            return false;  // ",mon"
        }
        start = comma + 1;
    }
    if (found.empty()) return false;
    days.insert(days.end(), found.begin(), found.end());
    return true;
}

// "mon,wed", "mon, wed", "mon and wed", "monday wednesday".
std::optional<Match> WeekdayList(const Line& line, std::size_t at) {
    std::vector<int> days;
    std::size_t end = npos;
    std::size_t p = at;
    while (p != npos) {
        const std::string_view word = Word(line, p);
        // The list stops at the first non-weekday word, which is left for other matchers.
        if (!WeekdaysOfWord(word, days)) break;
        end = p + word.size();
        // A trailing comma is not part of the match; for "mon, wed" the first word ends before its
        // comma.
        if (word.back() == ',') --end;
        std::size_t next = After(line, p, word.size());
        // A joining "and" or "&" is taken only when a weekday follows. In "mon and dinner" the
        // match ends after "mon" and "and" stays in the title.
        if (next != npos && IsAny(Word(line, next), {"and", "&"})) {
            const std::size_t afterAnd = After(line, next, Word(line, next).size());
            std::vector<int> probe;
            if (afterAnd == npos || !WeekdaysOfWord(Word(line, afterAnd), probe)) break;
            next = afterAnd;
        }
        p = next;
    }
    if (end == npos) return std::nullopt;
    Match m = RepeatMatch("weekly", 1, end);
    // Repeated days are dropped, keeping first-seen order: "mon, wed and mon" gives 1, 3.
    for (int day : days)
        if (std::find(m.repeat.vWeekdays.begin(), m.repeat.vWeekdays.end(), day) ==
            m.repeat.vWeekdays.end())
            m.repeat.vWeekdays.push_back(day);
    return m;
}

}  // namespace

std::optional<Match> EnglishRepeat(const Line& line, std::size_t at) {
    if (!IsWordStart(line.text, at) || Word(line, at) != "every") return std::nullopt;
    // "every" is five bytes long.
    const std::size_t p = After(line, at, 5);
    if (p == npos) return std::nullopt;
    const std::string_view word = Word(line, p);
    const std::size_t end = p + word.size();
    if (word == "day") return RepeatMatch("daily", 1, end);
    if (word == "week") return RepeatMatch("weekly", 1, end);
    if (word == "month") return RepeatMatch("monthly", 1, end);
    if (word == "year") return RepeatMatch("yearly", 1, end);
    if (IsAny(word, {"weekday", "weekdays"})) {
        Match m = RepeatMatch("weekly", 1, end);
        m.repeat.vWeekdays = {1, 2, 3, 4, 5};
        return m;
    }
    if (IsAny(word, {"weekend", "weekends"})) {
        Match m = RepeatMatch("weekly", 1, end);
        // Saturday 6 and Sunday 0 in the 0 Sunday numbering.
        m.repeat.vWeekdays = {6, 0};
        return m;
    }
    int cycle = 0;
    if (word == "other") {
        cycle = 2;
    } else if (DigitsAt(word, 0, 3, cycle) != word.size() || cycle < 1) {
        if (auto list = WeekdayList(line, p)) return list;
        return std::nullopt;
    }
    const std::size_t unitAt = After(line, p, word.size());
    if (unitAt == npos) return std::nullopt;
    const std::string_view unit = Word(line, unitAt);
    const char* mode = ModeOfUnit(unit);
    // "every other day" gives daily with cycle 2, "every 3 weeks" weekly with cycle 3; "every 2
    // mondays" gives nothing.
    if (!mode) return std::nullopt;
    return RepeatMatch(mode, cycle, unitAt + unit.size());
}

std::optional<Match> EnglishDate(const Line& line, std::size_t at) {
    if (!IsWordStart(line.text, at)) return std::nullopt;
    const std::string_view word = Word(line, at);
    const std::size_t end = at + word.size();
    if (word == "today") return DateMatch(line.nToday, end);
    if (word == "tomorrow") return DateMatch(line.nToday + 1, end);
    // A bare weekday needs bAlone, so "sun" alone is no date while "on sun" is. NextWeekday skips
    // today: "friday" typed on a Friday is seven days ahead.
    if (auto day = Weekday(word, true)) return DateMatch(NextWeekday(line, *day), end);
    if (auto date = NumericDate(line, word)) return DateMatch(*date, end);

    const std::size_t next = After(line, at, word.size());
    if (next == npos) return std::nullopt;
    const std::string_view second = Word(line, next);
    const std::size_t secondEnd = next + second.size();
    if (word == "on") {
        if (auto day = Weekday(second, false)) return DateMatch(NextWeekday(line, *day), secondEnd);
        if (auto date = NumericDate(line, second)) return DateMatch(*date, secondEnd);
    } else if (word == "next") {
        // Plain "next week" is next week's Monday.
        if (second == "week") return DateMatch(WeekdayInWeek(line, 1, 1), secondEnd);
        // Counts by Monday-to-Sunday weeks: on a Wednesday, "next fri" is today - 2 + 7 + 4, nine
        // days ahead.
        if (auto day = Weekday(second, false))
            return DateMatch(WeekdayInWeek(line, *day, 1), secondEnd);
    } else if (word == "this") {
        if (auto day = Weekday(second, false)) {
            Match m = DateMatch(WeekdayInWeek(line, *day, 0), secondEnd);
            // "this mon" on a Wednesday is today - 2, so it is matched but flagged bLeave; "this
            // sun" on a Wednesday is today + 4.
            m.bLeave = m.nDay < line.nToday;
            return m;
        }
    } else if (word == "in") {
        int count = 0;
        // "in 2 weeks" is today + 14 and "in 0 days" is today.
        if (DigitsAt(second, 0, 3, count) != second.size()) return std::nullopt;
        const std::size_t unitAt = After(line, next, second.size());
        if (unitAt == npos) return std::nullopt;
        const std::string_view unit = Word(line, unitAt);
        const std::size_t unitEnd = unitAt + unit.size();
        if (IsAny(unit, {"day", "days"})) return DateMatch(line.nToday + count, unitEnd);
        if (IsAny(unit, {"week", "weeks"})) return DateMatch(line.nToday + 7 * count, unitEnd);
        // AddMonths clamps the day to the length of the target month.
        if (IsAny(unit, {"month", "months"}))
            return DateMatch(AddMonths(line.nToday, count), unitEnd);
    }
    return std::nullopt;
}

std::optional<Match> EnglishTime(const Line& line, std::size_t at) {
    if (!IsWordStart(line.text, at)) return std::nullopt;
    const std::string_view word = Word(line, at);
    if (word == "at") {
        const std::size_t next = After(line, at, word.size());
        // A leading "at" is taken only with a time after it, so "at home" yields nothing.
        return next == npos ? std::nullopt : ReadTime(line, next);
    }
    return ReadTime(line, at);
}

std::optional<Match> MarkedName(const Line& line, std::size_t at) {
    if (!IsWordStart(line.text, at) || at >= line.Size()) return std::nullopt;
    const char mark = line.text[at];
    if (mark == '!') {
        const std::string_view word = Word(line, at);
        // Only "!" with one digit 1 to 3 is a priority; "!4" and "!12" are refused.
        if (word.size() != 2 || word[1] < '1' || word[1] > '3') return std::nullopt;
        Match m;
        m.field = QuickAddField::Priority;
        m.nPriority = word[1] - '0';
        m.nEnd = at + 2;
        return m;
    }
    if (mark != '+' && mark != '@' && mark != '#') return std::nullopt;
    // A name runs to the next blank, Chinese included; trailing punctuation
    // belongs to the sentence.
    std::size_t end = at + 1;
    // Unlike WordAt, a name runs through Chinese characters and stops only at a blank, stepping
    // one UTF-8 code point at a time.
    while (end < line.Size() && !BlankAt(line.text, end)) {
        std::size_t length = 0;
        CodePointAt(line.text, end, length);
        end += length;
    }
    // Trailing punctuation is cut, so "+home." ends before the dot; a name made only of such marks
    // ends empty and is refused.
    while (end > at + 1 &&
           std::string_view(".,;:!?)").find(line.text[end - 1]) != std::string_view::npos)
        --end;
    if (end == at + 1) return std::nullopt;
    const unsigned char first = static_cast<unsigned char>(line.text[at + 1]);
    // An ASCII first character must be a letter, so "#1" is no tag; a non-ASCII first character,
    // such as a Chinese one, is allowed.
    if (first < 0x80 && !std::isalpha(first)) return std::nullopt;
    Match m;
    m.field = mark == '+'   ? QuickAddField::Project
              : mark == '@' ? QuickAddField::Context
                            : QuickAddField::Tag;
    // The name comes from line.text, keeping the case typed.
    m.sName = std::string(line.text.substr(at + 1, end - at - 1));
    m.nEnd = end;
    return m;
}

}  // namespace wexo::quickadd
