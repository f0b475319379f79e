/*
 * Tests the repeat-rule code. RuleHits answers whether a task's rule (mode, cycle, day fields,
 * end) falls on the local day of a given moment. ReadWeekdayList and RuleNumber parse the rule's
 * text fields, BuildOccurrence turns a template and a hit day into a standalone occurrence, and
 * ClearRule empties a rule. Each HitCase becomes a task through RuleTask and is checked in every
 * zone of kZones, and some also in New York across its daylight saving changes. A time the C
 * library cannot convert makes these calls return WX_E_TIME_CONVERT.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "planning/planning_result.h"
#include "planning/repeat_rule.h"
#include "planning_support.h"

using namespace wexo;
using namespace wexo::test;

namespace {

// A local date and time; hour and minute default to midnight.
struct Date {
    int y, m, d, h = 0, mi = 0;
};

// One rule and one tested moment. The day field lists weekdays with 0 for Sunday, week is the week
// of the month (negative counts from the end), and endsOn is the optional last day.
struct HitCase {
    const char* name;
    const char* mode;
    int cycle;
    const char* day;
    const char* week;
    // Day of the month: -1 is the last day, and -3 in February 2013 is the 26th (28 minus 2). A 31
    // does not fall back to the 30th in a 30-day month.
    const char* date;
    // Zero-based month for yearly rules: "1" is February and "11" is December. 2100 is divisible
    // by 100 but not 400, so its February ends on the 28th.
    const char* month;
    Date start;
    Date tested;
    bool hits;
    std::optional<Date> endsOn = std::nullopt;
};

// Dates are read with Local, so they depend on the zone that is current when this is called. The
// end is set only when the case gives one.
TaskRecord RuleTask(const HitCase& c) {
    TaskRecord t = Task("rule", "plan");
    t.sMode = c.mode;
    t.nCycle = c.cycle;
    t.sDay = c.day;
    t.sWeek = c.week;
    t.sDate = c.date;
    t.sMonth = c.month;
    t.tStartAt = Local(c.start.y, c.start.m, c.start.d, c.start.h, c.start.mi);
    if (c.endsOn)
        t.tEndsOn = Local(c.endsOn->y, c.endsOn->m, c.endsOn->d, c.endsOn->h, c.endsOn->mi);
    return t;
}

// Any error from RuleHits fails the test. The answer is false unless RuleHits sets it.
bool Hits(const TaskRecord& t, UnixTime at) {
    bool hits = false;
    EXPECT_EQ(RuleHits(t, at, hits), WX_OK);
    return hits;
}

// Each calendar case runs in all four zones of kZones, so rules must count local calendar days
// whatever the offset.
class RuleHitsInEveryZone : public testing::TestWithParam<std::tuple<const char*, HitCase>> {};

// From 27 February 2024, 1 March is three days later (29 February counts), an odd number, so a
// two-day cycle misses it. From 30 December 2023, 2 January is three days later, so a three-day
// cycle hits. Weeks count from Monday: from Sunday 7 January, the next day already begins the
// second week, an off week, and 15 January begins the third.
TEST_P(RuleHitsInEveryZone, shouldHitExactlyOnTheRulesDays) {
    const auto& [zone, c] = GetParam();
    ScopedTimeZone tz(zone);
    const TaskRecord t = RuleTask(c);
    EXPECT_EQ(Hits(t, Local(c.tested.y, c.tested.m, c.tested.d, c.tested.h, c.tested.mi)), c.hits)
        << c.name;
}

// clang-format off
const HitCase kCalendarCases[] = {
    // Daily every 2 days from the 1st.
    {"daily start day at 00:00", "daily", 2, "", "", "", "", {2024, 3, 1, 9, 0}, {2024, 3, 1, 0, 0}, true},
    {"daily 2nd", "daily", 2, "", "", "", "", {2024, 3, 1, 9, 0}, {2024, 3, 2, 12, 0}, false},
    {"daily 3rd", "daily", 2, "", "", "", "", {2024, 3, 1, 9, 0}, {2024, 3, 3, 23, 59}, true},
    {"daily 5th", "daily", 2, "", "", "", "", {2024, 3, 1, 9, 0}, {2024, 3, 5, 8, 0}, true},
    {"daily before the start", "daily", 2, "", "", "", "", {2024, 3, 1, 9, 0}, {2024, 2, 28, 12, 0}, false},
    {"daily across February 29", "daily", 2, "", "", "", "", {2024, 2, 27, 9, 0}, {2024, 3, 1, 9, 0}, false},
    {"daily across a year end", "daily", 3, "", "", "", "", {2023, 12, 30, 9, 0}, {2024, 1, 2, 9, 0}, true},
    {"end day still hits", "daily", 1, "", "", "", "", {2024, 3, 1, 9, 0}, {2024, 3, 5, 23, 59}, true, Date{2024, 3, 5, 10, 0}},
    {"day after the end", "daily", 1, "", "", "", "", {2024, 3, 1, 9, 0}, {2024, 3, 6, 0, 0}, false, Date{2024, 3, 5, 10, 0}},
    // Weekly every 2 weeks on Monday and Wednesday, from a Wednesday.
    {"weekly start Wednesday", "weekly", 2, ",1,3", "", "", "", {2024, 1, 3, 9, 0}, {2024, 1, 3, 9, 0}, true},
    {"weekly Monday 5 days later", "weekly", 2, ",1,3", "", "", "", {2024, 1, 3, 9, 0}, {2024, 1, 8, 9, 0}, false},
    {"weekly Monday 12 days later", "weekly", 2, ",1,3", "", "", "", {2024, 1, 3, 9, 0}, {2024, 1, 15, 9, 0}, true},
    {"weekly Wednesday after it", "weekly", 2, ",1,3", "", "", "", {2024, 1, 3, 9, 0}, {2024, 1, 17, 9, 0}, true},
    {"weekly day not listed", "weekly", 2, ",1,3", "", "", "", {2024, 1, 3, 9, 0}, {2024, 1, 16, 9, 0}, false},
    // A week cycle from a Sunday: the following Monday is the next week.
    {"Sunday start hits", "weekly", 2, "0,1", "", "", "", {2024, 1, 7, 9, 0}, {2024, 1, 7, 9, 0}, true},
    {"Sunday start, next Monday", "weekly", 2, "0,1", "", "", "", {2024, 1, 7, 9, 0}, {2024, 1, 8, 9, 0}, false},
    {"Sunday start, next Sunday", "weekly", 2, "0,1", "", "", "", {2024, 1, 7, 9, 0}, {2024, 1, 14, 9, 0}, false},
    {"Sunday start, Monday after", "weekly", 2, "0,1", "", "", "", {2024, 1, 7, 9, 0}, {2024, 1, 15, 9, 0}, true},
    {"Sunday start, Sunday after", "weekly", 2, "0,1", "", "", "", {2024, 1, 7, 9, 0}, {2024, 1, 21, 9, 0}, true},
    {"weekly over a year end", "weekly", 1, "3", "", "", "", {2024, 12, 25, 9, 0}, {2025, 1, 1, 9, 0}, true},
    // Monthly on the last days.
    {"last day of January", "monthly", 1, "", "", "-1", "", {2012, 1, 15, 9, 0}, {2012, 1, 31, 9, 0}, true},
    {"last day, leap February", "monthly", 1, "", "", "-1", "", {2012, 1, 15, 9, 0}, {2012, 2, 29, 9, 0}, true},
    {"not the 28th in a leap year", "monthly", 1, "", "", "-1", "", {2012, 1, 15, 9, 0}, {2012, 2, 28, 9, 0}, false},
    {"last day, plain February", "monthly", 1, "", "", "-1", "", {2012, 1, 15, 9, 0}, {2013, 2, 28, 9, 0}, true},
    {"last day of April", "monthly", 1, "", "", "-1", "", {2012, 1, 15, 9, 0}, {2012, 4, 30, 9, 0}, true},
    {"third from the end", "monthly", 1, "", "", "-3", "", {2012, 1, 15, 9, 0}, {2013, 2, 26, 9, 0}, true},
    {"31 in a 30-day month", "monthly", 1, "", "", "31", "", {2012, 1, 15, 9, 0}, {2012, 4, 30, 9, 0}, false},
    {"31 in a 31-day month", "monthly", 1, "", "", "31", "", {2012, 1, 15, 9, 0}, {2012, 5, 31, 9, 0}, true},
    {"every 2 months, off month", "monthly", 2, "", "", "15", "", {2024, 1, 15, 9, 0}, {2024, 2, 15, 9, 0}, false},
    {"every 2 months, on month", "monthly", 2, "", "", "15", "", {2024, 1, 15, 9, 0}, {2024, 3, 15, 9, 0}, true},
    {"every 2 months over a year", "monthly", 2, "", "", "15", "", {2023, 11, 15, 9, 0}, {2024, 1, 15, 9, 0}, true},
    // Monthly on a weekday.
    {"last Friday of May", "monthly", 1, "5", "-1", "", "", {2024, 1, 1, 9, 0}, {2024, 5, 31, 9, 0}, true},
    {"a Friday before the last", "monthly", 1, "5", "-1", "", "", {2024, 1, 1, 9, 0}, {2024, 5, 24, 9, 0}, false},
    {"last Friday, leap February", "monthly", 1, "5", "-1", "", "", {2024, 1, 1, 9, 0}, {2024, 2, 23, 9, 0}, true},
    {"second Tuesday", "monthly", 1, "2", "2", "", "", {2024, 1, 1, 9, 0}, {2024, 3, 12, 9, 0}, true},
    {"first Tuesday is not second", "monthly", 1, "2", "2", "", "", {2024, 1, 1, 9, 0}, {2024, 3, 5, 9, 0}, false},
    {"no day fields at all", "monthly", 1, "", "", "", "", {2024, 1, 1, 9, 0}, {2024, 1, 1, 9, 0}, false},
    // Yearly.
    {"29 February in a leap year", "yearly", 1, "", "", "29", "1", {2012, 2, 29, 9, 0}, {2016, 2, 29, 9, 0}, true},
    {"no 29 February otherwise", "yearly", 1, "", "", "29", "1", {2012, 2, 29, 9, 0}, {2013, 2, 28, 9, 0}, false},
    {"1900-rule year 2100", "yearly", 1, "", "", "-1", "1", {2012, 2, 29, 9, 0}, {2100, 2, 28, 9, 0}, true},
    {"last day of December", "yearly", 1, "", "", "-1", "11", {2020, 12, 31, 9, 0}, {2021, 12, 31, 9, 0}, true},
    {"every 2 years, off year", "yearly", 2, "", "", "10", "5", {2020, 6, 10, 9, 0}, {2021, 6, 10, 9, 0}, false},
    {"every 2 years, on year", "yearly", 2, "", "", "10", "5", {2020, 6, 10, 9, 0}, {2022, 6, 10, 9, 0}, true},
    // Rules that never hit.
    {"cycle 0", "daily", 0, "", "", "", "", {2024, 3, 1, 9, 0}, {2024, 3, 1, 9, 0}, false},
    {"unknown mode", "hourly", 1, "", "", "", "", {2024, 3, 1, 9, 0}, {2024, 3, 1, 9, 0}, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Calendar, RuleHitsInEveryZone,
                         testing::Combine(testing::ValuesIn(kZones),
                                          testing::ValuesIn(kCalendarCases)));

// The days of 23 and 25 hours in New York (10 March and 3 November 2024).
class RuleHitsAcrossDst : public testing::TestWithParam<HitCase> {};

// New York's 10 March has 23 hours and its 3 November 25, yet days are counted on the calendar.
// From 9 March 9:00, 11 March 00:30 is two days on and hits, though only 38.5 hours have passed.
// An end at 00:00 on 3 November still covers 23:30 that day, 24.5 hours later.
TEST_P(RuleHitsAcrossDst, shouldCountCalendarDays) {
    ScopedTimeZone tz("America/New_York");
    const HitCase& c = GetParam();
    EXPECT_EQ(Hits(RuleTask(c), Local(c.tested.y, c.tested.m, c.tested.d, c.tested.h, c.tested.mi)),
              c.hits)
        << c.name;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    NewYork, RuleHitsAcrossDst,
    testing::Values(
        HitCase{"daily over the 23-hour day", "daily", 2, "", "", "", "", {2024, 3, 9, 9, 0}, {2024, 3, 11, 0, 30}, true},
        HitCase{"daily off day after it", "daily", 2, "", "", "", "", {2024, 3, 9, 9, 0}, {2024, 3, 12, 9, 0}, false},
        HitCase{"weekly over the 23-hour day", "weekly", 2, "6", "", "", "", {2024, 3, 2, 9, 0}, {2024, 3, 16, 9, 0}, true},
        HitCase{"weekly off week", "weekly", 2, "6", "", "", "", {2024, 3, 2, 9, 0}, {2024, 3, 9, 9, 0}, false},
        HitCase{"daily over the 25-hour day", "daily", 2, "", "", "", "", {2024, 11, 2, 9, 0}, {2024, 11, 4, 23, 30}, true},
        HitCase{"daily on the 25-hour day", "daily", 2, "", "", "", "", {2024, 11, 2, 9, 0}, {2024, 11, 3, 23, 30}, false},
        HitCase{"end on the 23-hour day", "daily", 1, "", "", "", "", {2024, 3, 1, 9, 0}, {2024, 3, 11, 0, 30}, false, Date{2024, 3, 10, 12, 0}},
        HitCase{"end on the 25-hour day", "daily", 1, "", "", "", "", {2024, 11, 1, 9, 0}, {2024, 11, 3, 23, 30}, true, Date{2024, 11, 3, 0, 0}}));
// clang-format on

TEST(RuleHits, shouldNeverHitWithoutModeOrStart) {
    // A mode with a zero start, or a start with the mode cleared, never hits.
    TaskRecord t = Task("t", "plan");
    t.sMode = "daily";
    t.nCycle = 1;
    EXPECT_FALSE(Hits(t, 1700000000));  // no start
    t.tStartAt = 1700000000;
    t.sMode.clear();
    EXPECT_FALSE(Hits(t, 1700000000));
}

TEST(RuleHits, shouldTakeAnEndOfMinusOneAsNoEnd) {
    TaskRecord t = Task("t", "plan");
    t.sMode = "daily";
    t.nCycle = 1;
    t.tStartAt = Local(2024, 3, 1, 9);
    t.tEndsOn = kNoRuleEnd;
    EXPECT_TRUE(Hits(t, Local(2030, 7, 4, 9)));
}

TEST(RuleHits, shouldFailOnATimeTheCLibraryCannotConvert) {
    TaskRecord t = Task("t", "plan");
    t.sMode = "daily";
    t.nCycle = 1;
    t.tStartAt = kUnconvertible;
    // Hits starts true, so the test shows a failure sets it back to false. An unconvertible start,
    // tested time or end each fails the call.
    bool hits = true;
    EXPECT_EQ(RuleHits(t, 1700000000, hits), WX_E_TIME_CONVERT);
    EXPECT_FALSE(hits);

    t.tStartAt = 1700000000;
    EXPECT_EQ(RuleHits(t, kUnconvertible, hits), WX_E_TIME_CONVERT);
    t.tEndsOn = -kUnconvertible;
    EXPECT_EQ(RuleHits(t, 1700000000, hits), WX_E_TIME_CONVERT);
}

struct WeekdayListCase {
    const char* text;
    std::vector<int> days;
};

class WeekdayList : public testing::TestWithParam<WeekdayListCase> {};

// The leading comma is skipped and duplicates and order are kept. Empty or comma-only text gives
// no days.
TEST_P(WeekdayList, shouldReadTheDigitsInListOrder) {
    EXPECT_EQ(ReadWeekdayList(GetParam().text), GetParam().days) << GetParam().text;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, WeekdayList,
                         testing::Values(WeekdayListCase{",1,3,5", {1, 3, 5}}, WeekdayListCase{"0,6", {0, 6}},
                                         WeekdayListCase{"0,1,2,3,4,5,6", {0, 1, 2, 3, 4, 5, 6}},
                                         WeekdayListCase{"1,1,2", {1, 1, 2}},
                                         // One day alone, as the repeat dialog writes it.
                                         WeekdayListCase{",3", {3}}, WeekdayListCase{"0", {0}},
                                         WeekdayListCase{"", {}}, WeekdayListCase{",", {}}));
// clang-format on

TEST(RuleNumber, shouldStopAtTheFirstNonDigit) {
    // RuleNumber reads an optional minus and the digits up to the first other character. It gives
    // 0 when there are no digits and caps overflow at 2147483647.
    EXPECT_EQ(RuleNumber(""), 0);
    EXPECT_EQ(RuleNumber("-1"), -1);
    EXPECT_EQ(RuleNumber("12x"), 12);
    EXPECT_EQ(RuleNumber("x12"), 0);
    EXPECT_EQ(RuleNumber("99999999999999"), 2147483647);
}

class OccurrenceInEveryZone : public testing::TestWithParam<const char*> {};

// On the built day, the occurrence keeps the template's time of day and length, whatever time of
// that day is passed (18:45 here). It is keyed by its date as "yyyymmdd" under the template's id.
// It drops the mode but keeps cycle, end and tags, has attribute "plan" where the template has
// "next", and loses forwarding and assignments.
TEST_P(OccurrenceInEveryZone, shouldKeepTheTemplatesTimeOfDayAndDeadlineDistance) {
    ScopedTimeZone tz(GetParam());
    ReminderRecord relative{"popup", "relative", 0, 0, "rule", ""};
    ReminderRecord absolute{"email", "absolute", 0, 1, "rule", ""};
    AssignItem assignment{"bob@example.com", "", "rule", ""};
    TaskRecord t = Task("rule", "next");
    t.sMode = "daily";
    t.nCycle = 1;
    t.tStartAt = Local(2024, 3, 1, 9, 30);
    t.tEndAt = Local(2024, 3, 1, 11, 0);
    t.tEndsOn = Local(2024, 12, 31);
    t.sForwordedBy = "alice";
    t.vAssignItems = {&assignment};
    relative.tTime = t.tStartAt - 15 * 60;
    absolute.tTime = Local(2024, 2, 20, 8, 0);
    t.vReminders = {&relative, &absolute};
    t.vTags = {"home"};

    std::unique_ptr<Occurrence> occurrence;
    ASSERT_EQ(BuildOccurrence(t, Local(2024, 3, 15, 18, 45), occurrence), WX_OK);
    ASSERT_NE(occurrence, nullptr);
    const TaskRecord& o = occurrence->Task();
    EXPECT_EQ(o.tStartAt, Local(2024, 3, 15, 9, 30));
    EXPECT_EQ(o.tEndAt, Local(2024, 3, 15, 11, 0));
    EXPECT_EQ(o.sRepeatNo, "20240315");
    EXPECT_EQ(o.sId, "rule");
    EXPECT_EQ(o.sMode, "");
    EXPECT_EQ(o.nCycle, 1);
    EXPECT_EQ(o.tEndsOn, t.tEndsOn);
    EXPECT_EQ(o.sAttribute, "plan");
    EXPECT_EQ(o.sForwordedBy, "");
    EXPECT_TRUE(o.vAssignItems.empty());
    EXPECT_EQ(o.vTags, t.vTags);

    // Its own reminders, moved by the same distance; the template's stay.
    ASSERT_EQ(o.vReminders.size(), 2u);
    // The shift is 14 local days, from 1 to 15 March. In New York it is one hour short of 14 ×
    // 86400 s because 10 March lasts 23 hours. Both reminders move by it, absolute ones too.
    const UnixTime delta = o.tStartAt - t.tStartAt;
    // The occurrence holds its own reminder objects, which copy the sent flag and carry its id and
    // repeat number. The template's reminders keep their times.
    EXPECT_NE(o.vReminders[0], &relative);
    EXPECT_NE(o.vReminders[1], &absolute);
    EXPECT_EQ(o.vReminders[0]->tTime, relative.tTime + delta);
    EXPECT_EQ(o.vReminders[1]->tTime, absolute.tTime + delta);
    EXPECT_EQ(o.vReminders[1]->bSent, 1);
    EXPECT_EQ(o.vReminders[0]->sTaskId, "rule");
    EXPECT_EQ(o.vReminders[0]->sRepeatNo, "20240315");
    EXPECT_EQ(relative.tTime, t.tStartAt - 15 * 60);
}

INSTANTIATE_TEST_SUITE_P(Zones, OccurrenceInEveryZone, testing::ValuesIn(kZones));

// 2 March is one day after the start of a two-day rule, an off day, so the call succeeds with no
// occurrence. An unconvertible day fails and also leaves none.
TEST(Occurrence, shouldBeBuiltOnlyOnDaysTheRuleHits) {
    TaskRecord t = Task("rule", "plan");
    t.sMode = "daily";
    t.nCycle = 2;
    t.tStartAt = Local(2024, 3, 1, 9, 30);
    std::unique_ptr<Occurrence> occurrence;
    ASSERT_EQ(BuildOccurrence(t, Local(2024, 3, 2, 9), occurrence), WX_OK);
    EXPECT_EQ(occurrence, nullptr);
    EXPECT_EQ(BuildOccurrence(t, kUnconvertible, occurrence), WX_E_TIME_CONVERT);
    EXPECT_EQ(occurrence, nullptr);
}

// Mode, cycle, end and the four day fields are emptied, while the start is left as it was.
TEST(ClearRule, shouldEmptyEveryRuleField) {
    TaskRecord t = Task("rule", "plan");
    t.sMode = "monthly";
    t.nCycle = 3;
    t.tEndsOn = 5;
    t.sDay = "5";
    t.sWeek = "-1";
    t.sDate = "2";
    t.sMonth = "4";
    t.tStartAt = 77;
    ClearRule(t);
    EXPECT_EQ(t.sMode, "");
    EXPECT_EQ(t.nCycle, 0);
    EXPECT_EQ(t.tEndsOn, 0);
    EXPECT_EQ(t.sDay + t.sWeek + t.sDate + t.sMonth, "");
    EXPECT_EQ(t.tStartAt, 77);
}

}  // namespace
