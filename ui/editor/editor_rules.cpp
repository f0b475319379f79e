/*
 * Holds the editor's tag, date and time rules as plain functions over EditorDate values, so they
 * run without widgets. Dates convert to and from UnixTime through the local time helpers. The
 * picked-date, time-field and box-choice rules fill times through SetHour, mostly with NextHour.
 * Whenever StartAfterDeadline holds after a change, they move the deadline to follow the start.
 */
#include "editor/editor_rules.h"

#include <algorithm>
#include <cstdlib>

#include "planning/local_time.h"
#include "planning/planning_result.h"

namespace wexo {

namespace {

// Strips spaces and tabs from both ends; an all-blank text gives an empty string.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// 24 stands for 23:59.
void SetHour(EditorDate& date, int hour, int minute) {
    if (hour >= 24) {
        date.nHour = 23;
        date.nMinute = 59;
    } else {
        date.nHour = hour;
        date.nMinute = minute;
    }
}

// An empty start minute counts as 0 when the deadline takes the start's minute.
int StartMinute(const EditorDate& start) {
    return start.nMinute < 0 ? 0 : start.nMinute;
}

}  // namespace

// For example, {"a", "b"} gives "a,b,"; TagsOfText then sees an empty last piece and drops it.
std::string TagsText(const std::vector<std::string>& tags) {
    std::string text;
    for (const std::string& tag : tags) text += tag + ",";
    return text;
}

std::vector<std::string> TagsOfText(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        // Every piece but the last keeps its comma as the mark of a finished tag; the comma is cut
        // off again before the tag is taken.
        pieces.push_back(text.substr(start, comma - start) + ",");
        start = comma + 1;
    }
    std::vector<std::string> tags;
    int taken = 0;
    const auto take = [&tags](std::string tag) {
        tag = Trimmed(tag);
        if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end())
            tags.push_back(std::move(tag));
    };
    // Only the first five comma-ended pieces are considered, and each counts whether or not it
    // yields a tag: "a, b,a,,c" gives a, b and c, with the repeated a and the blank piece each
    // using one of the five.
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        if (taken >= 5) continue;
        take(pieces[i].substr(0, pieces[i].size() - 1));
        ++taken;
    }
    // The piece after the last comma is taken whatever the count.
    take(pieces.back());
    return tags;
}

EditorDate EditorDateOf(UnixTime t, bool allDay) {
    EditorDate date;
    // A zero time means no date and gives the empty EditorDate, as does a failed conversion.
    if (t == 0) return date;
    LocalTime local;
    if (ToLocalTime(t, local) != WX_OK) return date;
    date.nYear = local.nYear;
    date.nMonth = local.nMonth;
    date.nDay = local.nDay;
    // All-day dates keep hour and minute at -1, the empty fields.
    if (!allDay) {
        date.nHour = local.nHour;
        date.nMinute = local.nMinute;
    }
    return date;
}

WxResult TimeOfEditorDate(const EditorDate& date, bool allDay, UnixTime& t) {
    t = 0;
    if (!date.HasDate()) return WX_OK;
    // Empty fields count as 0, so a timed date with no time converts to midnight.
    const int hour = allDay || date.nHour < 0 ? 0 : date.nHour;
    const int minute = allDay || date.nMinute < 0 ? 0 : date.nMinute;
    if (date.nYear < 1900 || date.nMonth < 1 || date.nMonth > 12 || date.nDay < 1 ||
        date.nDay > 31 || hour > 23 || minute > 59)
        return WX_E_TIME_CONVERT;
    return MakeLocalTime(date.nYear, date.nMonth, date.nDay, hour, minute, 0, t);
}

int TimeFieldValue(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    // More than four digits gives 9999 before atoi is reached, so the value stays small: "12345"
    // gives 9999, "07" gives 7 and "7a" gives 0.
    return text.size() > 4 ? 9999 : std::atoi(text.c_str());
}

int NextHour(DateSide side, const EditorDate& start, int nowHour) {
    int hour;
    if (side == DateSide::Start)
        hour = nowHour + 1;
    else if (start.HasDate())
        hour = (start.nHour < 0 ? 0 : start.nHour) + 1;
    else
        hour = nowHour + 2;
    // For example, a deadline after a start at 23:00 gets hour 24, which SetHour turns into 23:59.
    return std::min(hour, 24);
}

void FillEmptyTime(DateSide side, EditorDate& date, const EditorDate& start, int nowHour) {
    // Fills only when the hour or the minute is empty, and then it overwrites both.
    if (date.nHour >= 0 && date.nMinute >= 0) return;
    SetHour(date, NextHour(side, start, nowHour), side == DateSide::Start ? 0 : StartMinute(start));
}

bool StartAfterDeadline(const EditorDate& start, const EditorDate& deadline, bool allDay) {
    if (!start.HasDate() || !deadline.HasDate()) return false;
    UnixTime a = 0, b = 0;
    // A date that cannot be converted makes this false, so no rule moves the deadline for it.
    if (TimeOfEditorDate(start, allDay, a) != WX_OK ||
        TimeOfEditorDate(deadline, allDay, b) != WX_OK)
        return false;
    return a > b;
}

void ApplyPickedDate(DateSide side, int year, int month, int day, bool allDay, EditorDate& start,
                     EditorDate& deadline, int nowHour) {
    EditorDate& picked = side == DateSide::Start ? start : deadline;
    picked.nYear = year;
    picked.nMonth = month;
    picked.nDay = day;
    const EditorDate& other = side == DateSide::Start ? deadline : start;
    // Times are filled only when the other side has no date or the start is not after the
    // deadline; otherwise the adjustment below sets them.
    if (!allDay) {
        if (!other.HasDate() || !StartAfterDeadline(start, deadline, allDay))
            FillEmptyTime(side, picked, start, nowHour);
    }
    if (!StartAfterDeadline(start, deadline, allDay)) return;
    // For example, with the start at 10:30 and a deadline picked on the same day at 09:00, the
    // deadline's time becomes 11:30.
    if (side == DateSide::Deadline) {
        SetHour(deadline, NextHour(DateSide::Deadline, start, nowHour), StartMinute(start));
    } else {
        // A later start pulls the deadline onto its own day, timed an hour after the start unless
        // the task is all-day.
        deadline.nYear = start.nYear;
        deadline.nMonth = start.nMonth;
        deadline.nDay = start.nDay;
        if (!allDay)
            SetHour(deadline, NextHour(DateSide::Deadline, start, nowHour), StartMinute(start));
    }
}

void CheckTimeField(DateSide side, bool hour, EditorDate& start, EditorDate& deadline, bool allDay,
                    int) {
    EditorDate& edited = side == DateSide::Start ? start : deadline;
    const EditorDate& other = side == DateSide::Start ? deadline : start;
    if (hour && edited.nHour >= 24) edited.nHour = other.nHour;
    if (!hour && edited.nMinute >= 60) edited.nMinute = 59;
    if (!StartAfterDeadline(start, deadline, allDay)) return;
    // After an hour edit the deadline takes the start's hour + 1 at the start's minute: a start
    // changed to 14:20 against a 13:00 deadline gives 15:20.
    if (hour) {
        SetHour(deadline, std::min((start.nHour < 0 ? 0 : start.nHour) + 1, 24),
                StartMinute(start));
        if (side == DateSide::Deadline && StartAfterDeadline(start, deadline, allDay))
            deadline.nMinute = StartMinute(start);
    } else if (side == DateSide::Start) {
        deadline.nMinute = StartMinute(start);
    }
}

WxResult ApplyBoxChoice(Box box, bool allDay, EditorDate& start, EditorDate& deadline) {
    LocalTime now;
    // Each local-time conversion that fails is returned at once, before setDay writes any field.
    if (WxResult r = ToLocalTime(Now(), now)) return r;
    // Taken before the change: only a start that already had a date is also given a time.
    const bool hadStart = start.HasDate();
    const auto setDay = [&](int offset) {
        UnixTime t = 0;
        // Built at noon and read back, so the stored year, month and day are those of the instant
        // MakeLocalTime made for now.nDay + offset.
        if (WxResult r = MakeLocalTime(now.nYear, now.nMonth, now.nDay + offset, 12, 0, 0, t))
            return r;
        LocalTime day;
        if (WxResult r = ToLocalTime(t, day)) return r;
        start.nYear = day.nYear;
        start.nMonth = day.nMonth;
        start.nDay = day.nDay;
        if (!allDay && hadStart) SetHour(start, NextHour(DateSide::Start, start, now.nHour), 0);
        return WxResult{WX_OK};
    };
    switch (box) {
        case Box::Today:
            if (WxResult r = setDay(0)) return r;
            break;
        case Box::Scheduled:
            if (WxResult r = setDay(1)) return r;
            break;
        case Box::Next:
        case Box::Inbox:
        case Box::Someday:
        case Box::WaitingFor:
            start = EditorDate{};
            break;
        // Any other box value is an error and leaves both dates as they were.
        default:
            return WX_E_BAD_BOX;
    }
    if ((box == Box::Inbox || box == Box::Someday) && deadline.HasDate()) {
        // Compared by day number, so a deadline today stays even when its time has passed.
        const std::int64_t today = DayNumber(now.nYear, now.nMonth, now.nDay);
        if (DayNumber(deadline.nYear, deadline.nMonth, deadline.nDay) < today)
            deadline = EditorDate{};
    }
    // Moves the deadline onto the start's day, with an hour after the start unless the task is
    // all-day.
    if (StartAfterDeadline(start, deadline, allDay)) {
        deadline.nYear = start.nYear;
        deadline.nMonth = start.nMonth;
        deadline.nDay = start.nDay;
        if (!allDay)
            SetHour(deadline, NextHour(DateSide::Deadline, start, now.nHour), StartMinute(start));
    }
    return WX_OK;
}

}  // namespace wexo
