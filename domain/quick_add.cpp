/*
 * Reads a quick-add line into task fields and lays them on a task. ParseQuickAdd fills a Line with
 * the text, an ASCII-lowercased copy, and today's day number, weekday, year and minute. It then
 * walks the text one code point at a time and asks the matchers, in order, for a match at each
 * position. Each taken match becomes a span, the spans are cut out to leave the title, and the
 * date, time and repeat found are combined into one start. ApplyQuickAdd copies the result onto a
 * task, with ApplyQuickAddRepeat turning the repeat into rule fields and BoxOfNewTask choosing the
 * box.
 */
#include "domain/quick_add.h"

#include <algorithm>
#include <cctype>

#include "domain/new_task.h"
#include "domain/task_labels.h"
#include "planning/boxes.h"
#include "planning/local_time.h"
#include "planning/repeat_rule.h"
#include "quick_add_match.h"

namespace wexo {

using namespace quickadd;

namespace {

using Matcher = std::optional<Match> (*)(const Line&, std::size_t);

// Earlier matchers win where two could read the same place: a repeat before
// a date ("every mon"), a date before a time.
constexpr Matcher kMatchers[] = {EnglishRepeat, ChineseRepeat, EnglishDate, ChineseDate,
                                 EnglishTime,   ChineseTime,   MarkedName};

// A code point above 0xFFFF needs a surrogate pair, so 'a' followed by one such character gives 3.
int Utf16Length(std::string_view text) {
    int units = 0;
    for (std::size_t p = 0; p < text.size();) {
        std::size_t length = 0;
        units += CodePointAt(text, p, length) > 0xFFFF ? 2 : 1;
        p += length;
    }
    return units;
}

std::string_view TrimBlanks(std::string_view text) {
    while (std::size_t n = BlankAt(text, 0)) text.remove_prefix(n);
    while (!text.empty()) {
        // Steps back over UTF-8 continuation bytes to the start of the last character, so that
        // BlankAt is asked at a character boundary and not in the middle of a multi-byte
        // character.
        std::size_t p = text.size() - 1;
        while (p > 0 && (static_cast<unsigned char>(text[p]) & 0xC0) == 0x80) --p;
        if (!BlankAt(text, p)) break;
        text = text.substr(0, p);
    }
    return text;
}

bool StartsWithClosingMark(std::string_view text) {
    return !text.empty() &&
           (std::string_view(".,;:!?)]}").find(text[0]) != std::string_view::npos ||
            OneOf(text, 0, {"，", "。", "；", "：", "！", "？", "）", "、"}) > 0);
}

// The input without the recognised pieces. Where a piece was cut out, the
// text on both sides is joined with one blank when there was a blank on
// either side, except before a closing mark ("Learn C++ #dev." gives "Learn
// C++."); Chinese that ran on without blanks stays without.
std::string TitleWithout(std::string_view text, const std::vector<QuickAddSpan>& spans) {
    std::string title;
    bool blankPending = false;
    // blankPending records that a blank stood after the text added last, or that a piece between
    // two spans was all blank. Either of these, or a blank leading this piece, puts one blank
    // before it. Example: '交房租明天买菜' with 明天 cut gives '交房租买菜'.
    auto add = [&](std::string_view piece) {
        const std::string_view trimmed = TrimBlanks(piece);
        if (trimmed.empty()) {
            blankPending = blankPending || !piece.empty();
            return;
        }
        const bool leading = trimmed.data() != piece.data();
        if (!title.empty() && (blankPending || leading) && !StartsWithClosingMark(trimmed))
            title += ' ';
        title += trimmed;
        blankPending = trimmed.data() + trimmed.size() != piece.data() + piece.size();
    };
    std::size_t p = 0;
    for (const QuickAddSpan& span : spans) {
        add(text.substr(p, span.nBegin - p));
        p = span.nEnd;
    }
    add(text.substr(p));
    return title;
}

// The first day from today on which a repeat without a date falls.
std::int64_t FirstRepeatDay(const Line& line, const QuickAddRepeat& repeat) {
    // Takes the first of the coming seven days, today included, whose weekday is listed, so 每周一 on
    // a Monday starts today.
    if (repeat.sMode == "weekly" && !repeat.vWeekdays.empty()) {
        for (int ahead = 0; ahead < 7; ++ahead)
            if (std::find(repeat.vWeekdays.begin(), repeat.vWeekdays.end(),
                          WeekdayOfDay(line.nToday + ahead)) != repeat.vWeekdays.end())
                return line.nToday + ahead;
    }
    if (repeat.sMode == "monthly" && repeat.nMonthDay > 0) {
        int year = 0, month = 0, day = 0;
        DateOfDayNumber(line.nToday, year, month, day);
        // Example: on the 20th, 每月15号 gives the first of next month plus 14 days. nMonthDay is at
        // most 28, so every month has that day.
        const std::int64_t thisMonth = DayNumber(year, month, repeat.nMonthDay);
        return thisMonth >= line.nToday
                   ? thisMonth
                   : AddMonths(DayNumber(year, month, 1), 1) + (repeat.nMonthDay - 1);
    }
    return line.nToday;
}

void TakeLiteral(std::string_view text, QuickAddResult& result) {
    result = QuickAddResult{};
    result.sTitle = std::string(text);
}

}  // namespace

WxResult ParseQuickAdd(std::string_view text, UnixTime now, QuickAddResult& result) {
    // The literal reading is stored first, so every early return below leaves the whole line as
    // the title.
    TakeLiteral(text, result);
    LocalTime local;
    if (WxResult r = ToLocalTime(now, local)) return r;
    Line line;
    line.text = text;
    line.lower.assign(text);
    for (char& c : line.lower)
        if (static_cast<unsigned char>(c) < 0x80) c = static_cast<char>(std::tolower(c));
    line.nToday = DayNumber(local.nYear, local.nMonth, local.nDay);
    line.nWeekday = local.nWeekday;
    line.nYear = local.nYear;
    line.nNowMinute = local.nHour * 60 + local.nMinute;

    std::optional<std::int64_t> date;
    std::optional<std::pair<int, int>> time;
    QuickAddResult parsed;
    for (std::size_t p = 0; p < text.size();) {
        std::optional<Match> m;
        for (Matcher matcher : kMatchers)
            if ((m = matcher(line, p))) break;
        // When no matcher starts here, the scan steps one whole code point, so matchers are only
        // ever tried at character starts.
        if (!m) {
            std::size_t length = 0;
            CodePointAt(text, p, length);
            p += length;
            continue;
        }
        // A match marked bLeave is stepped over whole and stays in the title, so no matcher may
        // start inside it.
        if (m->bLeave) {
            p = m->nEnd;
            continue;
        }
        // A kind already taken leaves the whole piece in the title.
        bool take = false;
        switch (m->field) {
            case QuickAddField::Date:
                if ((take = !date)) date = m->nDay;
                break;
            case QuickAddField::Time:
                if ((take = !time)) time = std::pair(m->nHour, m->nMinute);
                break;
            case QuickAddField::Priority:
                if ((take = parsed.nPriority == 0)) parsed.nPriority = m->nPriority;
                break;
            case QuickAddField::Project:
                if ((take = parsed.sProject.empty())) parsed.sProject = m->sName;
                break;
            case QuickAddField::Context:
                if ((take = parsed.sContext.empty())) parsed.sContext = m->sName;
                break;
            case QuickAddField::Tag:
                // A repeated tag is cut from the title but kept once. A tag beyond kMaxTags stays
                // in the title.
                if (std::find(parsed.vTags.begin(), parsed.vTags.end(), m->sName) !=
                    parsed.vTags.end()) {
                    take = true;  // said twice
                } else if ((take = parsed.vTags.size() < static_cast<std::size_t>(kMaxTags))) {
                    parsed.vTags.push_back(m->sName);
                }
                break;
            case QuickAddField::Repeat:
                if ((take = parsed.repeat.sMode.empty())) parsed.repeat = m->repeat;
                break;
        }
        if (take) {
            QuickAddSpan span;
            span.field = m->field;
            span.nBegin = p;
            span.nEnd = m->nEnd;
            parsed.vSpans.push_back(span);
        }
        p = m->nEnd;
    }
    if (parsed.vSpans.empty()) return WX_OK;
    parsed.sTitle = TitleWithout(text, parsed.vSpans);
    if (parsed.sTitle.empty()) return WX_OK;  // nothing left to call the task

    if (date || time || !parsed.repeat.sMode.empty()) {
        // The day comes from the date, else from the repeat's first day, else today. A time alone
        // moves to tomorrow once its minute has passed: at 14:00 (minute 840), '9am' is minute 540
        // and lands tomorrow, while a time equal to now stays today.
        std::int64_t day = line.nToday;
        if (date)
            day = *date;
        else if (!parsed.repeat.sMode.empty())
            day = FirstRepeatDay(line, parsed.repeat);
        else if (time->first * 60 + time->second < line.nNowMinute)
            day = line.nToday + 1;
        int year = 0, month = 0, dayOfMonth = 0;
        DateOfDayNumber(day, year, month, dayOfMonth);
        // Without a time, the start is local midnight of that day.
        if (MakeLocalTime(year, month, dayOfMonth, time ? time->first : 0, time ? time->second : 0,
                          0, parsed.tStartAt) != WX_OK)
            return WX_OK;  // a date the C library cannot hold: taken literally
        parsed.bAllDay = !time;
    }
    for (QuickAddSpan& span : parsed.vSpans) {
        // The begin counts the UTF-16 units before the span, and the end adds the units of the
        // span itself.
        span.nBegin16 = Utf16Length(text.substr(0, span.nBegin));
        span.nEnd16 =
            span.nBegin16 + Utf16Length(text.substr(span.nBegin, span.nEnd - span.nBegin));
    }
    result = std::move(parsed);
    return WX_OK;
}

WxResult ParseQuickAdd(std::string_view text, QuickAddResult& result) {
    return ParseQuickAdd(text, Now(), result);
}

WxResult ApplyQuickAddRepeat(const QuickAddRepeat& repeat, TaskRecord& task) {
    if (repeat.sMode.empty() || task.tStartAt == 0) return WX_OK;
    LocalTime start;
    if (WxResult r = ToLocalTime(task.tStartAt, start)) return r;
    ClearRule(task);
    task.sMode = repeat.sMode;
    task.nCycle = std::max(1, repeat.nCycle);
    if (repeat.sMode == "weekly") {
        std::vector<int> days = repeat.vWeekdays;
        if (days.empty()) days.push_back(start.nWeekday);
        // Each day is written with a leading comma: days {1, 3} give ',1,3'.
        for (int day : days) task.sDay += "," + std::to_string(day);
    } else if (repeat.sMode == "monthly") {
        int day = repeat.nMonthDay;
        if (day == 0) {
            // Days after the 28th are counted from the month's end, as the
            // rule can hold them.
            day = start.nDay;
            // Example: a start on 31 January gives 31 - 32 = -1, the month's last day, and the
            // 29th gives -3.
            if (day > 28) day -= DaysInMonth(start.nYear, start.nMonth) + 1;
        }
        task.sDate = std::to_string(day);
    } else if (repeat.sMode == "yearly") {
        // The month is stored as one less than its calendar number, so December is 11.
        task.sMonth = std::to_string(start.nMonth - 1);
        task.sDate = std::to_string(start.nDay);
    }
    return WX_OK;
}

WxResult ApplyQuickAdd(const QuickAddResult& parsed, TaskRecord& task) {
    task.sTitle = parsed.sTitle;
    if (parsed.nPriority > 0) task.nPriority = parsed.nPriority;
    if (!parsed.sProject.empty()) task.sProject = parsed.sProject;
    if (!parsed.sContext.empty()) task.sContext = parsed.sContext;
    // Parsed tags are added to the task's own, skipping ones it already has, up to kMaxTags in
    // all.
    for (const std::string& tag : parsed.vTags)
        if (task.vTags.size() < static_cast<std::size_t>(kMaxTags) &&
            std::find(task.vTags.begin(), task.vTags.end(), tag) == task.vTags.end())
            task.vTags.push_back(tag);
    // Without a parsed start, the task keeps its start, all-day flag and box.
    if (parsed.tStartAt == 0) return WX_OK;
    task.tStartAt = parsed.tStartAt;
    task.bAllDay = parsed.bAllDay ? 1 : 0;
    if (task.tEndAt && task.tEndAt < task.tStartAt) task.tEndAt = 0;
    if (WxResult r = ApplyQuickAddRepeat(parsed.repeat, task)) return r;
    PlanningDay day;
    // The box is chosen from the planning day of the clock's now, not from the now the line was
    // read with.
    if (WxResult r = PlanningDay::FromNow(day)) return r;
    task.sAttribute = BoxAttribute(BoxOfNewTask(task, day));
    return WX_OK;
}

}  // namespace wexo
