/*
 * Checks the editor's rules without widgets: reading and writing tag text, turning date fields
 * into Unix time and back, correcting hour and minute fields on focus loss, filling the other date
 * when one is picked, and rewriting dates when a box is chosen. Most tests run a table of cases
 * through one function and name the case on failure. Where the zone or "today" matters,
 * ScopedTimeZone and a ManualClock under ScopedClock fix them, so Local() and the current day are
 * the same on every run.
 */
#include <gtest/gtest.h>

#include "editor/editor_rules.h"
#include "planning/planning_result.h"
#include "planning_support.h"

using namespace wexo;
using namespace wexo::test;

namespace {

TEST(EditorTags, shouldTakeFivePiecesWithCommasAndTheLastOne) {
    struct Case {
        const char* text;
        std::vector<std::string> tags;
    };
    // Only the first five comma pieces and the last piece are kept: in "a,b,c,d,e,f,g" the pieces
    // a to e are taken, f is dropped and g is kept as the last. Pieces are trimmed, empty and
    // duplicate ones are skipped, and a trailing comma adds no empty tag.
    const Case cases[] = {
        {"a,b,c,d,e,f,g", {"a", "b", "c", "d", "e", "g"}},
        {"a,b,", {"a", "b"}},
        {"home", {"home"}},
        {" spaced , out ,", {"spaced", "out"}},
        {"a,a,b", {"a", "b"}},
        {",,", {}},
        {"", {}},
        {"\xE5\xAE\xB6,\xE5\x8A\x9E\xE5\x85\xAC", {"\xE5\xAE\xB6", "\xE5\x8A\x9E\xE5\x85\xAC"}},
    };
    for (const Case& c : cases) EXPECT_EQ(TagsOfText(c.text), c.tags) << c.text;
    // TagsText ends every tag with a comma, which TagsOfText reads back to the same list.
    EXPECT_EQ(TagsText({"a", "b"}), "a,b,");
    EXPECT_EQ(TagsOfText(TagsText({"x", "y", "z"})), (std::vector<std::string>{"x", "y", "z"}));
}

TEST(EditorTimes, shouldBuildTimesAndRefuseValuesOutOfRange) {
    ScopedTimeZone tz("America/New_York");
    struct Case {
        EditorDate date;
        bool allDay;
        WxResult result;
    };
    // An hour or minute of -1 is an empty field and gives midnight, and all-day ignores the
    // fields, so hour 25 passes; hour 24, minute 60, year 1899 and month 13 are each refused.
    const Case cases[] = {
        {{2024, 3, 10, 9, 30}, false, WX_OK},
        {{2024, 3, 10, -1, -1}, false, WX_OK},  // empty fields: midnight
        {{2024, 3, 10, 25, 0}, true, WX_OK},    // all-day ignores the fields
        {{2024, 3, 10, 24, 0}, false, WX_E_TIME_CONVERT},
        {{2024, 3, 10, 9, 60}, false, WX_E_TIME_CONVERT},
        {{1899, 12, 31, 0, 0}, false, WX_E_TIME_CONVERT},
        {{2024, 13, 1, 0, 0}, false, WX_E_TIME_CONVERT},
    };
    for (const Case& c : cases) {
        UnixTime t = 0;
        EXPECT_EQ(TimeOfEditorDate(c.date, c.allDay, t), c.result)
            << c.date.nYear << "-" << c.date.nMonth << " " << c.date.nHour << ":" << c.date.nMinute;
    }
    UnixTime t = 0;
    ASSERT_EQ(TimeOfEditorDate({2024, 3, 10, 9, 30}, false, t), WX_OK);
    EXPECT_EQ(t, Local(2024, 3, 10, 9, 30));
    // A default-built EditorDate converts to 0 with WX_OK rather than failing.
    ASSERT_EQ(TimeOfEditorDate(EditorDate{}, false, t), WX_OK);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(EditorDateOf(Local(2024, 3, 10, 9, 30), false), (EditorDate{2024, 3, 10, 9, 30}));
    EXPECT_EQ(EditorDateOf(Local(2024, 3, 10, 9, 30), true), (EditorDate{2024, 3, 10, -1, -1}));
    // Empty or non-numeric text reads as 0; a leading zero is accepted.
    EXPECT_EQ(TimeFieldValue(""), 0);
    EXPECT_EQ(TimeFieldValue("x1"), 0);
    EXPECT_EQ(TimeFieldValue("07"), 7);
}

TEST(EditorTimes, shouldCheckTimeFieldsWhenTheyLoseTheFocus) {
    const EditorDate day{2024, 5, 15, -1, -1};
    struct Case {
        const char* name;
        DateSide side;
        bool hour;
        EditorDate start, deadline;
        EditorDate startAfter, deadlineAfter;
    };
    const auto at = [&day](int h, int m) {
        return EditorDate{day.nYear, day.nMonth, day.nDay, h, m};
    };
    // A minute of 60 or more is cut to 59, and an hour past 23, here 30, takes the other side's
    // hour. A start hour later than the deadline's moves the deadline to an hour after the start
    // with the start's minute, 19:15 giving 20:15, but from 23 it goes to 23:59; when only the
    // start minute passes, the deadline takes the start's time. A deadline hour before the start
    // goes to an hour after it, 10:20 giving 11:20.
    const Case cases[] = {
        {"a minute of 60 or more becomes 59", DateSide::Start, false, at(9, 75), at(18, 0),
         at(9, 59), at(18, 0)},
        {"an hour of 24 takes the other side's", DateSide::Start, true, at(30, 0), at(18, 5),
         at(18, 0), at(18, 5)},
        {"a later start hour moves the deadline", DateSide::Start, true, at(19, 15), at(18, 0),
         at(19, 15), at(20, 15)},
        {"at 23 the deadline goes to 23:59", DateSide::Start, true, at(23, 30), at(18, 0),
         at(23, 30), at(23, 59)},
        {"a start minute the deadline passes", DateSide::Start, false, at(18, 45), at(18, 30),
         at(18, 45), at(18, 45)},
        {"a fine time changes nothing", DateSide::Deadline, true, at(9, 0), at(17, 0), at(9, 0),
         at(17, 0)},
        {"an early deadline hour is moved after the start", DateSide::Deadline, true, at(10, 20),
         at(8, 0), at(10, 20), at(11, 20)},
    };
    for (const Case& c : cases) {
        EditorDate start = c.start, deadline = c.deadline;
        CheckTimeField(c.side, c.hour, start, deadline, false, 14);
        EXPECT_EQ(start, c.startAfter) << c.name;
        EXPECT_EQ(deadline, c.deadlineAfter) << c.name;
    }
}

TEST(EditorTimes, shouldFillTheOtherSideWhenADateIsPicked) {
    // A start of 23:30 today with no deadline: today as deadline gives 23:59.
    EditorDate start{2024, 5, 15, 23, 30}, deadline;
    ApplyPickedDate(DateSide::Deadline, 2024, 5, 15, false, start, deadline, 14);
    EXPECT_EQ(deadline, (EditorDate{2024, 5, 15, 23, 59}));
    // A start picked after the deadline takes the deadline along: to the
    // start's day, an hour after the start's (empty, so midnight) hour.
    start = EditorDate{};
    deadline = EditorDate{2024, 5, 16, 10, 0};
    ApplyPickedDate(DateSide::Start, 2024, 5, 20, false, start, deadline, 14);
    EXPECT_EQ(start, (EditorDate{2024, 5, 20, -1, -1}));
    EXPECT_EQ(deadline, (EditorDate{2024, 5, 20, 1, 0}));
    // Picked before the deadline, its empty time is filled.
    start = EditorDate{};
    deadline = EditorDate{2024, 5, 26, 10, 0};
    ApplyPickedDate(DateSide::Start, 2024, 5, 20, false, start, deadline, 14);
    EXPECT_EQ(start, (EditorDate{2024, 5, 20, 15, 0}));
    // Without the other side, empty fields get the next hour.
    start = EditorDate{};
    deadline = EditorDate{};
    ApplyPickedDate(DateSide::Deadline, 2024, 5, 22, false, start, deadline, 14);
    // With the same last argument 14, the start side was filled with 15:00 and the deadline side
    // here with 16:00.
    EXPECT_EQ(deadline, (EditorDate{2024, 5, 22, 16, 0}));
    // The next hour after 23 is 24; it does not wrap to 0.
    EXPECT_EQ(NextHour(DateSide::Start, EditorDate{}, 23), 24);
}

TEST(EditorBoxChoice, shouldRewriteTheDatesAsTheBoxRulesSay) {
    ScopedTimeZone tz("Asia/Shanghai");
    ManualClock clock(Local(2024, 5, 15, 14, 20));
    ScopedClock scoped(clock);
    struct Case {
        Box box;
        EditorDate start, deadline;
        bool allDay;
        EditorDate startAfter, deadlineAfter;
    };
    const EditorDate none;
    const EditorDate yesterday{2024, 5, 14, 18, 0};
    // Today moves the start to the clock's day, at 15:00 after 14:20 for a timed task or with
    // empty time when all-day; Scheduled all-day starts the next day. Next clears the start and
    // keeps the deadline, Inbox and Someday clear both, WaitingFor keeps the deadline. A Scheduled
    // all-day task with a deadline of today 18:00 has the deadline moved to the new start day at
    // the same time.
    const Case cases[] = {
        {Box::Today, {2024, 5, 20, 9, 0}, none, false, {2024, 5, 15, 15, 0}, none},
        {Box::Today, none, none, true, {2024, 5, 15, -1, -1}, none},
        {Box::Scheduled, none, none, true, {2024, 5, 16, -1, -1}, none},
        {Box::Next, {2024, 5, 20, 9, 0}, yesterday, false, none, yesterday},
        {Box::Inbox, none, yesterday, false, none, none},
        {Box::Someday, none, yesterday, false, none, none},
        {Box::WaitingFor, none, yesterday, false, none, yesterday},
        {Box::Scheduled,
         none,
         {2024, 5, 15, 18, 0},
         true,
         {2024, 5, 16, -1, -1},
         {2024, 5, 16, 18, 0}},
    };
    for (const Case& c : cases) {
        EditorDate start = c.start, deadline = c.deadline;
        ASSERT_EQ(ApplyBoxChoice(c.box, c.allDay, start, deadline), WX_OK);
        EXPECT_EQ(start, c.startAfter) << "box " << static_cast<int>(c.box);
        EXPECT_EQ(deadline, c.deadlineAfter) << "box " << static_cast<int>(c.box);
    }
    EditorDate start, deadline;
    EXPECT_EQ(ApplyBoxChoice(Box::Trash, true, start, deadline), WX_E_BAD_BOX);
}

}  // namespace
