/*
 * Drives the quick-add parser over typed lines in English and Chinese and checks both what it
 * extracts and the task it produces. CheckCase runs the whole chain: ParseQuickAdd reads the line,
 * ApplyNewTaskDefaults gives an Inbox task, and ApplyQuickAdd lays the parse on it. The result is
 * then compared field by field with a ParseCase row. Fixtures pin the time zone and a manual
 * clock, so relative words such as tomorrow resolve to fixed dates. QuickAddEdges covers daylight
 * saving, year ends, UTF-16 span offsets, repeat placement and a clock with no local date.
 */
#include <gtest/gtest.h>

#include "domain/date_text.h"
#include "domain/new_task.h"
#include "domain/quick_add.h"
#include "planning_support.h"

using namespace wexo;
using namespace wexo::test;

namespace {

// The expected outcome of one line. Members left at their defaults expect nothing to be read for
// that field, and a row with only input and title expects the line to stay untouched.
struct ParseCase {
    const char* input;
    const char* title;
    const char* start = "";  // "YYYY-MM-DD" all-day, "YYYY-MM-DD HH:MM" timed, "" none
    const char* box = "Inbox";
    const char* spans = "";  // the recognised pieces, joined by '|'
    int priority = 0;
    const char* project = "";
    const char* context = "";
    const char* tags = "";  // joined by ','
    const char* rule = "";  // mode/cycle [day=..] [date=..] [month=..]
};

// Lets gtest name a failing parameter by its input line.
std::ostream& operator<<(std::ostream& out, const ParseCase& c) {
    return out << c.input;
}

// Puts the separator only between parts, so an empty vector gives "" and a single part gives that
// part alone.
std::string Joined(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
    return text;
}

// Builds the compact rule text the cases use. For example, mode weekly, cycle 1 and day ",1,3"
// give "weekly/1 day=,1,3". A task with no mode gives "" whatever its other rule fields hold.
std::string RuleOf(const TaskRecord& t) {
    if (t.sMode.empty()) return "";
    std::string rule = t.sMode + "/" + std::to_string(t.nCycle);
    if (!t.sDay.empty()) rule += " day=" + t.sDay;
    if (!t.sDate.empty()) rule += " date=" + t.sDate;
    if (!t.sMonth.empty()) rule += " month=" + t.sMonth;
    return rule;
}

// Cuts each span out of the input by its byte offsets, so the expected spans are written as the
// literal text typed, in the order the parser reports them.
std::string SpansOf(const std::string& input, const QuickAddResult& r) {
    std::vector<std::string> pieces;
    for (const QuickAddSpan& s : r.vSpans)
        pieces.push_back(input.substr(s.nBegin, s.nEnd - s.nBegin));
    return Joined(pieces, "|");
}

// Reads the line as quick add does and makes the new task from it.
void CheckCase(const ParseCase& c) {
    QuickAddResult parsed;
    ASSERT_EQ(ParseQuickAdd(c.input, parsed), WX_OK);
    TaskRecord t;
    // Defaults are applied before the parse, so ApplyQuickAdd can override them. A line that
    // yields no start keeps the Inbox attribute and all-day flag, which the checks below rely on.
    ASSERT_EQ(ApplyNewTaskDefaults(Box::Inbox, t), WX_OK);
    ASSERT_EQ(ApplyQuickAdd(parsed, t), WX_OK);
    PlanningDay day;
    // The planning day comes from the same pinned clock the parser used, so Today and Scheduled
    // are judged against the same now.
    ASSERT_EQ(PlanningDay::FromNow(day), WX_OK);

    EXPECT_EQ(t.sTitle, c.title);
    EXPECT_EQ(SpansOf(c.input, parsed), c.spans);
    EXPECT_EQ(FormatDateText(t.tStartAt, !t.bAllDay), c.start);
    // A start string longer than 10 characters carries a time, e.g. "2026-04-16 09:00" is 16, so
    // the task must be timed. A date alone, or no start at all, means all-day.
    EXPECT_EQ(t.bAllDay, std::string(c.start).size() > 10 ? 0 : 1);
    // A task without a start is expected in Inbox without asking BoxOfNewTask.
    EXPECT_STREQ(BoxTitle(t.tStartAt ? BoxOfNewTask(t, day) : Box::Inbox), c.box);
    EXPECT_EQ(t.sAttribute, t.tStartAt ? "plan" : "inbox");
    EXPECT_EQ(t.nPriority, c.priority);
    EXPECT_EQ(t.sProject, c.project);
    EXPECT_EQ(t.sContext, c.context);
    EXPECT_EQ(Joined(t.vTags, ","), c.tags);
    EXPECT_EQ(RuleOf(t), c.rule);
    if (parsed.vSpans.empty()) {
        // Checked only when no span was found, as a second guard on the rows that expect the line
        // unchanged.
        EXPECT_EQ(t.sTitle, c.input) << "an unread line stays as typed";
    }
}

// Wednesday 15 April 2026, 10:00 local time.
class EnglishLine : public testing::TestWithParam<ParseCase> {
protected:
    // Members are built in declaration order, so the zone is in place before Local computes the
    // clock's start, and the scoped clock is installed for the whole test.
    ScopedTimeZone zone{"America/New_York"};
    ManualClock clock{Local(2026, 4, 15, 10, 0)};
    ScopedClock scoped{clock};
};

// Besides dates, the rows show how marks are read. "!n" sets the priority, "+" the project, "@"
// the context and "#" a tag. Only the first date and the first project are taken, so later ones
// stay in the title. After five tags a new tag stays in the title, while a repeated tag is still
// removed. A number after "#" is not a tag, and trailing punctuation is kept in the title.
TEST_P(EnglishLine, shouldReadDatesTimesAndMarksOutOfTheTitle) {
    UseEnglishTexts();
    CheckCase(GetParam());
}

// On Wednesday 15 April, "fri" is the 17th, "wednesday" skips today to the 22nd, "next week" is
// Monday the 20th and "next fri" is the 24th. A bare time lands today if it is still ahead (5pm)
// and tomorrow otherwise (9am, 3 am). A month and day that have passed roll into 2027 (1/5). A
// repeat starts on its first listed weekday from today, so "every tue and sat" starts on Saturday
// the 18th. In these rows May appears as month=4 and April as month=3.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnglishLine,
    testing::Values(
        ParseCase{"Pay rent tomorrow 9am !1 +Home #bills", "Pay rent", "2026-04-16 09:00",
                  "Scheduled", "tomorrow|9am|!1|+Home|#bills", 1, "Home", "", "bills"},
        ParseCase{"Buy milk today", "Buy milk", "2026-04-15", "Today", "today"},
        ParseCase{"Pay TOMORROW", "Pay", "2026-04-16", "Scheduled", "TOMORROW"},
        ParseCase{"Call Bob fri", "Call Bob", "2026-04-17", "Scheduled", "fri"},
        ParseCase{"Call Bob wednesday", "Call Bob", "2026-04-22", "Scheduled", "wednesday"},
        ParseCase{"Plan next week", "Plan", "2026-04-20", "Scheduled", "next week"},
        ParseCase{"Trip next fri 18:30", "Trip", "2026-04-24 18:30", "Scheduled", "next fri|18:30"},
        ParseCase{"Meeting this fri", "Meeting", "2026-04-17", "Scheduled", "this fri"},
        ParseCase{"Review in 3 days", "Review", "2026-04-18", "Scheduled", "in 3 days"},
        ParseCase{"Renew in 2 months", "Renew", "2026-06-15", "Scheduled", "in 2 months"},
        ParseCase{"Gift 12/24", "Gift", "2026-12-24", "Scheduled", "12/24"},
        ParseCase{"Taxes 4/15", "Taxes", "2026-04-15", "Today", "4/15"},
        ParseCase{"Visit 1/5", "Visit", "2027-01-05", "Scheduled", "1/5"},
        ParseCase{"Visit 1/5/2027", "Visit", "2027-01-05", "Scheduled", "1/5/2027"},
        ParseCase{"Party 2026-12-24 18:30", "Party", "2026-12-24 18:30", "Scheduled",
                  "2026-12-24|18:30"},
        ParseCase{"Party on 2026/12/24 at 6pm", "Party", "2026-12-24 18:00", "Scheduled",
                  "on 2026/12/24|at 6pm"},
        ParseCase{"Call mom 5pm", "Call mom", "2026-04-15 17:00", "Today", "5pm"},
        ParseCase{"Call mom at 9am", "Call mom", "2026-04-16 09:00", "Scheduled", "at 9am"},
        ParseCase{"Notes 3 am", "Notes", "2026-04-16 03:00", "Scheduled", "3 am"},
        ParseCase{"Check 9:30pm", "Check", "2026-04-15 21:30", "Today", "9:30pm"},
        ParseCase{"Call mom on sat", "Call mom", "2026-04-18", "Scheduled", "on sat"},
        ParseCase{"Stand-up every day", "Stand-up", "2026-04-15", "Scheduled", "every day", 0, "",
                  "", "", "daily/1"},
        ParseCase{"Water plants every other day", "Water plants", "2026-04-15", "Scheduled",
                  "every other day", 0, "", "", "", "daily/2"},
        ParseCase{"Gym every mon,wed", "Gym", "2026-04-15", "Scheduled", "every mon,wed", 0, "", "",
                  "", "weekly/1 day=,1,3"},
        ParseCase{"Gym every mon, fri at 7am", "Gym", "2026-04-17 07:00", "Scheduled",
                  "every mon, fri|at 7am", 0, "", "", "", "weekly/1 day=,1,5"},
        ParseCase{"Gym every tue and sat", "Gym", "2026-04-18", "Scheduled", "every tue and sat", 0,
                  "", "", "", "weekly/1 day=,2,6"},
        ParseCase{"Gym every mon & thu !2", "Gym", "2026-04-16", "Scheduled", "every mon & thu|!2",
                  2, "", "", "", "weekly/1 day=,1,4"},
        ParseCase{"Sprint every weekday 9am", "Sprint", "2026-04-15 09:00", "Scheduled",
                  "every weekday|9am", 0, "", "", "", "weekly/1 day=,1,2,3,4,5"},
        ParseCase{"Report every 2 weeks", "Report", "2026-04-15", "Scheduled", "every 2 weeks", 0,
                  "", "", "", "weekly/2 day=,3"},
        ParseCase{"Rent every month", "Rent", "2026-04-15", "Scheduled", "every month", 0, "", "",
                  "", "monthly/1 date=15"},
        ParseCase{"Birthday every year 5/2", "Birthday", "2026-05-02", "Scheduled",
                  "every year|5/2", 0, "", "", "", "yearly/1 date=2 month=4"},
        ParseCase{"Fix bug #12 @work", "Fix bug #12", "", "Inbox", "@work", 0, "", "work"},
        ParseCase{"!2 +A +B task", "+B task", "", "Inbox", "!2|+A", 2, "A"},
        ParseCase{"Learn C++ #dev.", "Learn C++.", "", "Inbox", "#dev", 0, "", "", "dev"},
        ParseCase{"Tags #a #b #c #d #e #f #a", "Tags #f", "", "Inbox", "#a|#b|#c|#d|#e|#a", 0, "",
                  "", "a,b,c,d,e"},
        ParseCase{"Second date today tomorrow", "Second date tomorrow", "2026-04-15", "Today",
                  "today"},
        // Nothing read, the line stays as typed.
        ParseCase{"Sat on the  bench", "Sat on the  bench"},
        ParseCase{"Email bob@example.com", "Email bob@example.com"},
        ParseCase{"Meet 24/12", "Meet 24/12"}, ParseCase{"Due 2026-02-30", "Due 2026-02-30"},
        ParseCase{"Read today's paper", "Read today's paper"},
        ParseCase{"Weekly report", "Weekly report"},
        ParseCase{"Meeting this mon", "Meeting this mon"}, ParseCase{"Meet at 9", "Meet at 9"},
        ParseCase{"Buy 3-5 apples", "Buy 3-5 apples"}, ParseCase{"Reply +1 !4", "Reply +1 !4"},
        ParseCase{"tomorrow 9am", "tomorrow 9am"}, ParseCase{"Survives a 500", "Survives a 500"},
        ParseCase{"Wait for the parcel", "Wait for the parcel"}));

class ChineseLine : public testing::TestWithParam<ParseCase> {
protected:
    // The same wall-clock now as the English suite, so the expected dates of both suites line up.
    ScopedTimeZone zone{"Asia/Shanghai"};
    ManualClock clock{Local(2026, 4, 15, 10, 0)};
    ScopedClock scoped{clock};
};

TEST_P(ChineseLine, shouldReadDatesTimesAndMarksOutOfTheTitle) {
    // The expected box titles in these rows are English, as in the English suite.
    UseEnglishTexts();
    CheckCase(GetParam());
}

// 周五 alone is this Friday, the 17th, while 下周五 is Friday of next week, the 24th. 下下周一 is Monday
// two weeks on, the 27th, and 两周后 is 14 days on, the 29th. 明晚 and 今晚 move a bare hour into the
// evening, so 8点 becomes 20:00. 每月1号 starts on 1 May because 1 April has passed, and 每周一次 takes
// today's Wednesday. A line that would leave no title, such as 今天, stays as typed, as do past
// weekdays like 上周一 and 这周一.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChineseLine,
    testing::Values(
        ParseCase{"明天上午9点交房租", "交房租", "2026-04-16 09:00", "Scheduled", "明天|上午9点"},
        ParseCase{"下周五交报告", "交报告", "2026-04-24", "Scheduled", "下周五"},
        ParseCase{"下週五交報告", "交報告", "2026-04-24", "Scheduled", "下週五"},
        ParseCase{"下周开会", "开会", "2026-04-20", "Scheduled", "下周"},
        ParseCase{"下下周一汇报", "汇报", "2026-04-27", "Scheduled", "下下周一"},
        ParseCase{"明晚8点看电影", "看电影", "2026-04-16 20:00", "Scheduled", "明晚|8点"},
        ParseCase{"今晚8点半 跑步", "跑步", "2026-04-15 20:30", "Today", "今晚|8点半"},
        ParseCase{"3天后复查", "复查", "2026-04-18", "Scheduled", "3天后"},
        ParseCase{"两周后体检", "体检", "2026-04-29", "Scheduled", "两周后"},
        ParseCase{"1个月后续费", "续费", "2026-05-15", "Scheduled", "1个月后"},
        ParseCase{"周五开会", "开会", "2026-04-17", "Scheduled", "周五"},
        ParseCase{"星期天野餐", "野餐", "2026-04-19", "Scheduled", "星期天"},
        ParseCase{"后天 !3 写周报", "写周报", "2026-04-17", "Scheduled", "后天|!3", 3},
        ParseCase{"大后天出发", "出发", "2026-04-18", "Scheduled", "大后天"},
        ParseCase{"今天", "今天"},
        ParseCase{"12月24日 买礼物", "买礼物", "2026-12-24", "Scheduled", "12月24日"},
        ParseCase{"1月5日交材料", "交材料", "2027-01-05", "Scheduled", "1月5日"},
        ParseCase{"2026年12月24日晚上8点聚会", "聚会", "2026-12-24 20:00", "Scheduled",
                  "2026年12月24日|晚上8点"},
        ParseCase{"下午3点开会 +工作 #会议", "开会", "2026-04-15 15:00", "Today",
                  "下午3点|+工作|#会议", 0, "工作", "", "会议"},
        ParseCase{"中午12点吃饭", "吃饭", "2026-04-15 12:00", "Today", "中午12点"},
        ParseCase{"明天9点半出发", "出发", "2026-04-16 09:30", "Scheduled", "明天|9点半"},
        ParseCase{"明天 18:30 吃饭", "吃饭", "2026-04-16 18:30", "Scheduled", "明天|18:30"},
        ParseCase{"明天18：30吃饭", "吃饭", "2026-04-16 18:30", "Scheduled", "明天|18：30"},
        ParseCase{"每天跑步", "跑步", "2026-04-15", "Scheduled", "每天", 0, "", "", "", "daily/1"},
        ParseCase{"每2天浇花", "浇花", "2026-04-15", "Scheduled", "每2天", 0, "", "", "",
                  "daily/2"},
        ParseCase{"每周一三五健身", "健身", "2026-04-15", "Scheduled", "每周一三五", 0, "", "", "",
                  "weekly/1 day=,1,3,5"},
        ParseCase{"每周二、四上午8点游泳", "游泳", "2026-04-16 08:00", "Scheduled",
                  "每周二、四|上午8点", 0, "", "", "", "weekly/1 day=,2,4"},
        ParseCase{"每周一次大扫除", "大扫除", "2026-04-15", "Scheduled", "每周一次", 0, "", "", "",
                  "weekly/1 day=,3"},
        ParseCase{"每个工作日站会", "站会", "2026-04-15", "Scheduled", "每个工作日", 0, "", "", "",
                  "weekly/1 day=,1,2,3,4,5"},
        ParseCase{"每月15号还信用卡", "还信用卡", "2026-04-15", "Scheduled", "每月15号", 0, "", "",
                  "", "monthly/1 date=15"},
        ParseCase{"每月1号交房租", "交房租", "2026-05-01", "Scheduled", "每月1号", 0, "", "", "",
                  "monthly/1 date=1"},
        ParseCase{"每年 生日", "生日", "2026-04-15", "Scheduled", "每年", 0, "", "", "",
                  "yearly/1 date=15 month=3"},
        // Nothing read, the line stays as typed.
        ParseCase{"一周三次健身", "一周三次健身"}, ParseCase{"每天两次吃药", "每天两次吃药"},
        ParseCase{"每月30号交费", "每月30号交费"},
        ParseCase{"上周一的会议纪要", "上周一的会议纪要"}, ParseCase{"这周一开会", "这周一开会"},
        ParseCase{"周报", "周报"}, ParseCase{"2月30日", "2月30日"}));

class QuickAddEdges : public testing::Test {
protected:
    // The zone is replaced before the wall time is converted, so Local reads that time in the new
    // zone. The clock stays at 0 until a test calls SetNow.
    void SetNow(const char* zone, int y, int m, int d, int h, int min) {
        tz.emplace(zone);
        clock.Set(Local(y, m, d, h, min));
    }
    std::optional<ScopedTimeZone> tz;
    ManualClock clock{0};
    ScopedClock scoped{clock};
};

// Spring forward: 2 a.m. does not exist on 8 March 2026 in New York.
TEST_F(QuickAddEdges, shouldCountDaysByTheCalendarAcrossADaylightSavingChange) {
    SetNow("America/New_York", 2026, 3, 7, 23, 30);
    QuickAddResult r;
    ASSERT_EQ(ParseQuickAdd("Run tomorrow 9am", r), WX_OK);
    // "tomorrow" counts a calendar day, so 9am lands on the 8th even though that day is only 23
    // hours long. "in 2 days" gives midnight of the 9th, not a time 48 hours on.
    EXPECT_EQ(FormatDateText(r.tStartAt, true), "2026-03-08 09:00");
    ASSERT_EQ(ParseQuickAdd("Run in 2 days", r), WX_OK);
    EXPECT_EQ(r.tStartAt, Local(2026, 3, 9));
}

TEST_F(QuickAddEdges, shouldPlaceDaysWithoutAYearIntoTheComingYearAtTheYearsEnd) {
    SetNow("Asia/Kolkata", 2026, 12, 31, 10, 0);  // a Thursday
    // 1/2 has passed this year, so it goes to 2027, while 12/31 is today and stays in 2026. "next
    // week" is Monday 4 January, and 周五 is tomorrow, 1 January. Neither 2026 nor 2027 has a 29
    // February, so 2/29 yields no start (0), while 2/28 becomes 28 February 2027.
    const std::pair<const char*, UnixTime> cases[] = {
        {"a 1/2", Local(2027, 1, 2)},
        {"a 12/31", Local(2026, 12, 31)},
        {"a next week", Local(2027, 1, 4)},
        {"a 周五", Local(2027, 1, 1)},
        {"a 2月29日", 0},
        {"a 2/29", 0},
        {"a 2/28", Local(2027, 2, 28)},
    };
    for (const auto& [input, start] : cases) {
        QuickAddResult r;
        ASSERT_EQ(ParseQuickAdd(input, r), WX_OK);
        EXPECT_EQ(r.tStartAt, start) << input;
    }
}

TEST_F(QuickAddEdges, shouldGiveSpansInUtf16UnitsForTheEditor) {
    SetNow("UTC", 2026, 4, 15, 10, 0);
    QuickAddResult r;
    // The emoji takes four bytes and two UTF-16 units; each Chinese
    // character three bytes and one unit.
    ASSERT_EQ(ParseQuickAdd("\xF0\x9F\x98\x80 明天开会 #项目", r), WX_OK);
    ASSERT_EQ(r.vSpans.size(), 2u);
    EXPECT_EQ(r.vSpans[0].field, QuickAddField::Date);
    // nBegin and nEnd are byte offsets: the emoji's four bytes and a space put 明天 at 5 to 11. In
    // UTF-16 the emoji counts 2 units and the space 1, so 明天 runs from 3 to 5. The tag #项目 begins
    // after 开会 and a space at 8, and is 1 + 2 units long, ending at 11.
    EXPECT_EQ(r.vSpans[0].nBegin, 5u);
    EXPECT_EQ(r.vSpans[0].nEnd, 11u);
    EXPECT_EQ(r.vSpans[0].nBegin16, 3);
    EXPECT_EQ(r.vSpans[0].nEnd16, 5);
    EXPECT_EQ(r.vSpans[1].field, QuickAddField::Tag);
    EXPECT_EQ(r.vSpans[1].nBegin16, 8);
    EXPECT_EQ(r.vSpans[1].nEnd16, 11);
    EXPECT_EQ(r.sTitle, "\xF0\x9F\x98\x80 开会");
}

TEST_F(QuickAddEdges, shouldLayARepeatOnTheStartTheTaskEndsWith) {
    SetNow("UTC", 2026, 1, 31, 8, 0);
    QuickAddResult r;
    ASSERT_EQ(ParseQuickAdd("Close books every month", r), WX_OK);
    TaskRecord t;
    ASSERT_EQ(ApplyQuickAdd(r, t), WX_OK);
    EXPECT_EQ(RuleOf(t), "monthly/1 date=-1") << "the 31st is the month's last day";
    bool hits = false;
    // Because the date is -1 rather than 31, the rule still hits February on its 28th.
    ASSERT_EQ(RuleHits(t, Local(2026, 2, 28, 12), hits), WX_OK);
    EXPECT_TRUE(hits);

    // The command line's --start comes after the line was read.
    t.tStartAt = Local(2026, 3, 4);  // a Wednesday
    ASSERT_EQ(ParseQuickAdd("Swim every week", r), WX_OK);
    // Only the repeat is laid on the task, and its weekday comes from the start already set, a
    // Wednesday, rather than from the clock's day.
    ASSERT_EQ(ApplyQuickAddRepeat(r.repeat, t), WX_OK);
    EXPECT_EQ(RuleOf(t), "weekly/1 day=,3");
}

TEST_F(QuickAddEdges, shouldFailOnlyWhenNowHasNoLocalDate) {
    SetNow("UTC", 2026, 1, 1, 0, 0);
    QuickAddResult r;
    // This overload takes the moment to read against. With kUnconvertible it returns an error, yet
    // the result still holds the whole line as the title with nothing recognised.
    EXPECT_NE(ParseQuickAdd("x tomorrow", kUnconvertible, r), WX_OK);
    EXPECT_EQ(r.sTitle, "x tomorrow");
    EXPECT_FALSE(r.Recognised());
}

}  // namespace
