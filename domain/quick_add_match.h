#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "domain/quick_add.h"

namespace wexo::quickadd {

// The line being read: the text as typed and an ASCII-lower-cased copy with
// the same byte offsets, and the day relative words count from.
struct Line {
    std::string_view text;
    std::string lower;
    std::int64_t nToday = 0;  // DayNumber of today
    int nWeekday = 0;         // today's: 0 Sunday .. 6 Saturday
    int nYear = 0;
    int nNowMinute = 0;  // minutes since local midnight

    std::size_t Size() const { return text.size(); }
};

// What one piece of the line means.
struct Match {
    QuickAddField field = QuickAddField::Date;
    std::size_t nEnd = 0;        // byte just past the piece
    std::int64_t nDay = 0;       // Date: a DayNumber
    int nHour = 0, nMinute = 0;  // Time
    int nPriority = 0;
    std::string sName;  // Project, Context, Tag
    QuickAddRepeat repeat;
    // Read as a whole but meaning nothing that can be kept ("this mon" on a
    // Wednesday): it stays in the title, and its words are not read again.
    bool bLeave = false;
};

// Text helpers (quick_add_text.cpp).
char32_t CodePointAt(std::string_view text, std::size_t at, std::size_t& length);
// Blank: ASCII blanks and the ideographic space; returns its length or 0.
std::size_t BlankAt(std::string_view text, std::size_t at);
bool IsCjkAt(std::string_view text, std::size_t at);
bool IsCjkBefore(std::string_view text, std::size_t at);
bool IsBlankBefore(std::string_view text, std::size_t at);
bool IsAsciiAlnumBefore(std::string_view text, std::size_t at);
// An English word may start here: the line's start, after a blank or after
// a Chinese character; and end here: the line's end, a blank or a Chinese
// character.
bool IsWordStart(std::string_view text, std::size_t at);
bool IsWordEnd(std::string_view text, std::size_t at);
// The word (up to a blank or a Chinese character) starting at `at`.
std::string_view WordAt(std::string_view lower, std::string_view text, std::size_t at);
// The start of the next word after `at`, skipping blanks; npos at the end.
std::size_t NextWord(std::string_view text, std::size_t at);
// Digits at `at` (at most maxDigits); their count, 0 when none.
std::size_t DigitsAt(std::string_view text, std::size_t at, std::size_t maxDigits, int& value);
// A small Chinese number (一 .. 九十九, 两, or digits) at `at`; its length.
std::size_t ChineseNumberAt(std::string_view text, std::size_t at, int& value);
// Whether `text` continues at `at` with one of `words`; the matched length.
std::size_t OneOf(std::string_view text, std::size_t at, std::span<const std::string_view> words);
inline std::size_t OneOf(std::string_view text, std::size_t at,
                         std::initializer_list<std::string_view> words) {
    return OneOf(text, at, std::span<const std::string_view>(words.begin(), words.size()));
}

// Calendar helpers.
int WeekdayOfDay(std::int64_t dayNumber);  // 0 Sunday .. 6 Saturday
// The Monday-based index: Monday 0 .. Sunday 6.
inline int MondayIndex(int weekday) {
    return (weekday + 6) % 7;
}
// The next day after today with this weekday (a week ahead when today is one).
std::int64_t NextWeekday(const Line& line, int weekday);
// The day with this weekday in the Monday-to-Sunday week `weeksAhead` weeks
// after the current one.
std::int64_t WeekdayInWeek(const Line& line, int weekday, int weeksAhead);
// Month and day without a year: this year's, or next year's when this
// year's has passed; nullopt when neither exists.
std::optional<std::int64_t> ComingDate(const Line& line, int month, int day);
std::optional<std::int64_t> ValidDate(int year, int month, int day);
std::int64_t AddMonths(std::int64_t dayNumber, int months);

// Matchers: each reads one piece starting at `at`, or nothing.
std::optional<Match> EnglishRepeat(const Line& line, std::size_t at);
std::optional<Match> EnglishDate(const Line& line, std::size_t at);
std::optional<Match> EnglishTime(const Line& line, std::size_t at);
std::optional<Match> ChineseRepeat(const Line& line, std::size_t at);
std::optional<Match> ChineseDate(const Line& line, std::size_t at);
std::optional<Match> ChineseTime(const Line& line, std::size_t at);
std::optional<Match> MarkedName(const Line& line, std::size_t at);

}  // namespace wexo::quickadd
