#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/result.h"
#include "store/records.h"

namespace wexo {

// Reading a quick-add line ("Pay rent tomorrow 9am !1 +Home #bills") into a
// task, in English and Chinese. What is recognised leaves the title:
//
//   dates    today, tomorrow, mon .. sun (the next such day after today;
//            "sat", "sun" and "wed" are English words too, so alone they stay
//            in the title: write "on sat", "next sat" or "saturday"),
//            next week (its Monday), next fri, this fri, in 3 days / weeks /
//            months, 12/24 and 12/24/2026 (month first), 2026-12-24,
//            2026/12/24; 今天 明天 后天 大后天 下周 下周五 周五 星期五 这周五
//            3天后 两周后 1个月后 12月24日 2026年12月24日
//   times    9am, 9:30pm, 9 am, 18:30, at 18:30; 9点 9点半 下午3点 晚上8点15分
//   priority !1 (low) .. !3 (high)
//   project  +Name, context @name, tags #tag (up to five; a name starts with
//            a letter, so "#12" and "+1" stay)
//   repeat   every day / weekday / weekend / week / month / year, every other
//            day, every 3 days, every mon,wed (or "mon, wed", "mon and wed");
//            每天 每周 每周一三五 每个工作日 每周末 每月 每月15号 每年 每2天
//
// A day without a year is this year's, or next year's when this year's has
// passed: nothing is placed in the past by a guess. A time without a date is
// today's, or tomorrow's when today's has passed. A repeat without a date
// starts on the first day from today on which it falls. Each kind is taken
// once; a second date, project, priority and so on stays in the title, as
// does anything that does not read as a whole (24/12, 2026-02-30, 25:00). When
// nothing would be left of the title, the line is taken literally.
//
// Spans are offsets into the input, in bytes of its UTF-8 and in UTF-16 code
// units (what a QString counts), for highlighting while the user types.

enum class QuickAddField { Date, Time, Priority, Project, Context, Tag, Repeat };

struct QuickAddSpan {
    QuickAddField field = QuickAddField::Date;
    std::size_t nBegin = 0;  // bytes
    std::size_t nEnd = 0;
    int nBegin16 = 0;  // UTF-16 code units
    int nEnd16 = 0;
};

// A recognised repeat, before it is laid on a start.
struct QuickAddRepeat {
    std::string sMode;  // "daily", "weekly", "monthly", "yearly"; empty: none
    int nCycle = 1;
    std::vector<int> vWeekdays;  // weekly: 0 Sunday .. 6 Saturday; empty: the start's weekday
    int nMonthDay = 0;           // monthly: 1 .. 28; 0: the start's day
};

struct QuickAddResult {
    std::string sTitle;
    std::vector<QuickAddSpan> vSpans;  // in the order of the input

    UnixTime tStartAt = 0;  // 0: no date, time or repeat was recognised
    bool bAllDay = true;    // false when a time of day was recognised
    int nPriority = 0;
    std::string sProject;
    std::string sContext;
    std::vector<std::string> vTags;
    QuickAddRepeat repeat;

    bool Recognised() const { return !vSpans.empty(); }
};

// Reads the line; relative words count from `now` in the local time zone.
// Fails only when `now` cannot be converted to a local date.
WxResult ParseQuickAdd(std::string_view text, UnixTime now, QuickAddResult& result);

// The same from the clock's now.
WxResult ParseQuickAdd(std::string_view text, QuickAddResult& result);

// A new task from a line read by ParseQuickAdd: title, start and all-day,
// priority, project, context, tags and repeat rule, and the box its dates
// give it (Inbox without a date, Today or Scheduled with one).
WxResult ApplyQuickAdd(const QuickAddResult& parsed, TaskRecord& task);

// Lays a recognised repeat on the task's start: the rule fields are
// replaced; a weekly rule without days takes the start's weekday, a monthly
// or yearly one the start's day. Nothing happens without a start or a repeat.
WxResult ApplyQuickAddRepeat(const QuickAddRepeat& repeat, TaskRecord& task);

}  // namespace wexo
