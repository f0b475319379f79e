/*
 * Supplies the helpers the matchers share: UTF-8 decoding, blank and CJK detection, word
 * boundaries, digit and small Chinese number reading, and day-number arithmetic. Boundaries are
 * always found in the original text. The calendar functions use day numbers together with today's
 * day number and weekday from a Line, and they hand year/month/day conversion to the local-time
 * helpers.
 */
#include <algorithm>
#include <cctype>

#include "planning/local_time.h"
#include "quick_add_match.h"

namespace wexo::quickadd {

namespace {

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// U+3000, the ideographic space, is excluded so it counts as a blank rather than a Chinese
// character.
bool IsCjk(char32_t cp) {
    // CJK radicals, punctuation, kana and ideographs, and the full-width forms.
    return (cp >= 0x2E80 && cp <= 0x9FFF && cp != 0x3000) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x3FFFF);
}

// Needs at > 0. It backs up over continuation bytes to the previous character's lead byte and
// stops at 0.
std::size_t PreviousStart(std::string_view text, std::size_t at) {
    std::size_t p = at - 1;
    while (p > 0 && IsContinuation(static_cast<unsigned char>(text[p]))) --p;
    return p;
}

struct Numeral {
    std::string_view text;
    int value;
};

constexpr Numeral kDigitsZh[] = {
    {"零", 0}, {"〇", 0}, {"一", 1}, {"二", 2}, {"两", 2}, {"兩", 2}, {"三", 3},
    {"四", 4}, {"五", 5}, {"六", 6}, {"七", 7}, {"八", 8}, {"九", 9},
};

std::size_t ChineseDigitAt(std::string_view text, std::size_t at, int& value) {
    for (const Numeral& n : kDigitsZh)
        if (text.substr(at, n.text.size()) == n.text) {
            value = n.value;
            return n.text.size();
        }
    return 0;
}

}  // namespace

// Needs at < text.size(). For E3 80 80, n is 3, the mask 0x7F >> 3 keeps 3, and two 6-bit shifts
// give 0x3000. A cut-off or malformed sequence returns the lead byte with length 1, so callers
// still advance.
char32_t CodePointAt(std::string_view text, std::size_t at, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (at + n > text.size()) n = 1;
    for (std::size_t i = 1; i < n; ++i)
        if (!IsContinuation(byte(i))) n = 1;
    length = n;
    if (n == 1) return lead;
    char32_t cp = lead & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) cp = (cp << 6) | (byte(i) & 0x3F);
    return cp;
}

std::size_t BlankAt(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    const char c = text[at];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') return 1;
    if (text.substr(at, 3) == "\xE3\x80\x80") return 3;
    return 0;
}

bool IsCjkAt(std::string_view text, std::size_t at) {
    if (at >= text.size()) return false;
    std::size_t length = 0;
    return IsCjk(CodePointAt(text, at, length));
}

bool IsCjkBefore(std::string_view text, std::size_t at) {
    return at > 0 && IsCjkAt(text, PreviousStart(text, at));
}

bool IsBlankBefore(std::string_view text, std::size_t at) {
    return at > 0 && BlankAt(text, PreviousStart(text, at)) > 0;
}

bool IsAsciiAlnumBefore(std::string_view text, std::size_t at) {
    if (at == 0) return false;
    const unsigned char c = static_cast<unsigned char>(text[at - 1]);
    return c < 0x80 && std::isalnum(c);
}

bool IsWordStart(std::string_view text, std::size_t at) {
    return at == 0 || IsBlankBefore(text, at) || IsCjkBefore(text, at);
}

bool IsWordEnd(std::string_view text, std::size_t at) {
    return at >= text.size() || BlankAt(text, at) > 0 || IsCjkAt(text, at);
}

// The slice comes from `lower`, which must share the original text's byte offsets.
std::string_view WordAt(std::string_view lower, std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && !IsWordEnd(text, end)) {
        std::size_t length = 0;
        CodePointAt(text, end, length);
        end += length;
    }
    return lower.substr(at, end - at);
}

std::size_t NextWord(std::string_view text, std::size_t at) {
    std::size_t p = at;
    bool skipped = false;
    while (std::size_t blank = BlankAt(text, p)) {
        p += blank;
        skipped = true;
    }
    // Returns npos unless a blank was skipped, so a Chinese character right after a word never
    // counts as the next word.
    if (!skipped || p >= text.size()) return std::string_view::npos;
    return p;
}

// With maxDigits 4, "12345" gives 0 because a further digit means too long, while "1234/" gives 4.
std::size_t DigitsAt(std::string_view text, std::size_t at, std::size_t maxDigits, int& value) {
    std::size_t n = 0;
    value = 0;
    while (at + n < text.size() && n < maxDigits && text[at + n] >= '0' && text[at + n] <= '9')
        value = value * 10 + (text[at + n++] - '0');
    if (at + n < text.size() && n == maxDigits && text[at + n] >= '0' && text[at + n] <= '9')
        return 0;  // longer than allowed
    return n;
}

// Digits come first. Otherwise the form is an optional digit, 十, and an optional digit: "十" is 10
// and "二十三" is 23. "一十", "零十" and "十零" are refused, and a lone "两" gives 2.
std::size_t ChineseNumberAt(std::string_view text, std::size_t at, int& value) {
    if (std::size_t n = DigitsAt(text, at, 3, value)) return n;
    static constexpr std::string_view kTen = "十";
    int tens = 0, ones = 0;
    std::size_t p = at;
    std::size_t n = ChineseDigitAt(text, p, tens);
    if (text.substr(p + n, kTen.size()) == kTen) {
        if (n == 0) tens = 1;
        if (n > 0 && tens < 2) return 0;  // 一十, 零十
        p += n + kTen.size();
        n = ChineseDigitAt(text, p, ones);
        if (n > 0 && ones == 0) return 0;
        value = tens * 10 + ones;
        return p + n - at;
    }
    if (n == 0) return 0;
    value = tens;
    return n;
}

// The first listed word that matches wins, so where one word is a prefix of another, list order
// decides.
std::size_t OneOf(std::string_view text, std::size_t at, std::span<const std::string_view> words) {
    for (std::string_view word : words)
        if (text.substr(at, word.size()) == word) return word.size();
    return 0;
}

int WeekdayOfDay(std::int64_t dayNumber) {
    // Day 0 is a Thursday (4); the second modulo keeps negative days in range, so day -1 gives 3.
    return static_cast<int>(((dayNumber + 4) % 7 + 7) % 7);  // 1970-01-01: a Thursday
}

std::int64_t NextWeekday(const Line& line, int weekday) {
    int ahead = (weekday - line.nWeekday + 7) % 7;
    return line.nToday + (ahead == 0 ? 7 : ahead);
}

std::int64_t WeekdayInWeek(const Line& line, int weekday, int weeksAhead) {
    // MondayIndex puts Sunday last, so on a Sunday the week's Monday is six days back.
    const std::int64_t monday = line.nToday - MondayIndex(line.nWeekday);
    return monday + 7 * weeksAhead + MondayIndex(weekday);
}

std::optional<std::int64_t> ValidDate(int year, int month, int day) {
    if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        return std::nullopt;
    return DayNumber(year, month, day);
}

std::optional<std::int64_t> ComingDate(const Line& line, int month, int day) {
    // Today counts as coming. A month/day already past this year, or missing this year, is tried
    // next year.
    for (int year : {line.nYear, line.nYear + 1})
        if (auto date = ValidDate(year, month, day); date && *date >= line.nToday) return date;
    return std::nullopt;
}

std::int64_t AddMonths(std::int64_t dayNumber, int months) {
    int year = 0, month = 0, day = 0;
    DateOfDayNumber(dayNumber, year, month, day);
    // Months are counted as year * 12 + month - 1 so the sum carries into years. A 31st plus one
    // month lands on the next month's last day.
    const int index = year * 12 + (month - 1) + months;
    year = index / 12;
    month = index % 12 + 1;
    return DayNumber(year, month, std::min(day, DaysInMonth(year, month)));
}

}  // namespace wexo::quickadd
