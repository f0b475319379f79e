/*
 * Checks the text parsers behind task editing: dates and times, repeat rules and reminders. The
 * fixture pins the zone to Asia/Shanghai and the clock to a fixed afternoon the day before a leap
 * day, so relative words and the leap-day edge resolve the same way on every run. Each test walks
 * a table or a sequence of inputs. For rejected text it also checks that an error message was
 * filled in.
 */
#include <gtest/gtest.h>

#include "domain/date_text.h"
#include "domain/task_text.h"
#include "planning_support.h"

using namespace wexo;
using namespace wexo::test;

namespace {

class TextInput : public testing::Test {
protected:
    // Members are built in declaration order, so clock exists before scoped is handed it.
    TextInput() : tz("Asia/Shanghai"), clock(Local(2024, 2, 28, 16, 20)), scoped(clock) {}
    ScopedTimeZone tz;
    ManualClock clock;
    ScopedClock scoped;
};

TEST_F(TextInput, shouldReadDatesAndTimesOrSayWhyNot) {
    struct Case {
        const char* text;
        bool ok;
        UnixTime expected;
        bool hasTime;
    };
    // Rejected rows cover an impossible leap day, month 13, hour 24, minute 60, trailing
    // characters, an unknown phrase and a date before 1970.
    const Case cases[] = {
        {"today", true, Local(2024, 2, 28), false},
        {"tomorrow 09:30", true, Local(2024, 2, 29, 9, 30), true},
        {"2024-02-29", true, Local(2024, 2, 29), false},
        {"2024-03-01T23:59", true, Local(2024, 3, 1, 23, 59), true},
        {"2023-02-29", false, 0, false},
        {"2024-13-01", false, 0, false},
        {"2024-02-28 24:00", false, 0, false},
        {"2024-02-28 12:60", false, 0, false},
        {"2024-02-28 12:30x", false, 0, false},
        {"next year", false, 0, false},
        {"1969-12-31", false, 0, false},
    };
    for (const Case& c : cases) {
        // Outputs are reset for each row, so a passing row cannot lean on the previous row's time
        // or flag.
        UnixTime t = 0;
        bool hasTime = false;
        std::string error;
        EXPECT_EQ(ParseDateText(c.text, t, hasTime, error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(t, c.expected) << c.text;
            EXPECT_EQ(hasTime, c.hasTime) << c.text;
        } else {
            EXPECT_FALSE(error.empty()) << c.text;
        }
    }
    EXPECT_EQ(FormatDateText(Local(2024, 3, 1, 7, 5), true), "2024-03-01 07:05");
    EXPECT_EQ(FormatDateText(Local(2024, 3, 1, 7, 5), false), "2024-03-01");
    // A zero time formats as the empty string, whatever the time flag.
    EXPECT_EQ(FormatDateText(0, true), "");
}

TEST_F(TextInput, shouldReadRepeatRules) {
    struct Case {
        const char* text;
        bool ok;
        const char* mode;
        int cycle;
        const char* day;
        const char* date;
        const char* week;
    };
    // Expected sDay lists begin with a comma. For monthly:2:5 the 2 goes to sWeek and the 5 to
    // sDay, and yearly takes its day of month from the start.
    const Case cases[] = {
        {"daily", true, "daily", 1, "", "", ""},
        {"daily/3", true, "daily", 3, "", "", ""},
        {"weekdays", true, "weekly", 1, ",1,2,3,4,5", "", ""},
        {"weekly", true, "weekly", 1, ",3", "", ""},  // the start's weekday: Wednesday
        {"weekly/2:1,4", true, "weekly", 2, ",1,4", "", ""},
        {"monthly:-1", true, "monthly", 1, "", "-1", ""},
        {"monthly:2:5", true, "monthly", 1, "5", "", "2"},
        {"yearly", true, "yearly", 1, "", "28", ""},
        {"weekly:7", false, "", 0, "", "", ""},
        {"monthly:29", false, "", 0, "", "", ""},
        {"monthly:0", false, "", 0, "", "", ""},
        {"daily/0", false, "", 0, "", "", ""},
        {"hourly", false, "", 0, "", "", ""},
    };
    for (const Case& c : cases) {
        TaskRecord t;
        // A fresh record per row with its start set, because rules without explicit days copy them
        // from tStartAt.
        t.tStartAt = Local(2024, 2, 28, 9);
        std::string error;
        ASSERT_EQ(ParseRuleText(c.text, t, error), c.ok) << c.text << ": " << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.text;
            continue;
        }
        EXPECT_EQ(t.sMode, c.mode) << c.text;
        EXPECT_EQ(t.nCycle, c.cycle) << c.text;
        EXPECT_EQ(t.sDay, c.day) << c.text;
        EXPECT_EQ(t.sDate, c.date) << c.text;
        EXPECT_EQ(t.sWeek, c.week) << c.text;
    }
}

TEST_F(TextInput, shouldReadRemindersBeforeTheStartOrAtATime) {
    TaskRecord t;
    t.tStartAt = Local(2024, 2, 29, 9);
    ReminderRecord r;
    std::string error;
    // A span counts back from tStartAt and is stored as relative: 09:00 minus 15m gives 08:45, and
    // 1d gives 09:00 the day before. A full date and time is stored as absolute.
    ASSERT_TRUE(ParseReminderText("15m", "popup", t, r, error)) << error;
    EXPECT_EQ(r.sMode, "popup");
    EXPECT_EQ(r.sView, "relative");
    EXPECT_EQ(r.tTime, Local(2024, 2, 29, 8, 45));
    ASSERT_TRUE(ParseReminderText("1d", "email", t, r, error)) << error;
    EXPECT_EQ(r.sMode, "email");
    EXPECT_EQ(r.tTime, Local(2024, 2, 28, 9));
    ASSERT_TRUE(ParseReminderText("2024-02-29 07:00", "popup", t, r, error)) << error;
    EXPECT_EQ(r.sView, "absolute");
    EXPECT_EQ(r.tTime, Local(2024, 2, 29, 7));
    EXPECT_FALSE(ParseReminderText("soon", "popup", t, r, error));
    // With no start, a relative span has nothing to count back from, so parsing must fail with an
    // error.
    t.tStartAt = 0;
    EXPECT_FALSE(ParseReminderText("2h", "popup", t, r, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
