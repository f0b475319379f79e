#include <gtest/gtest.h>

#include "planning/planning_result.h"
#include "planning/repeat_rule.h"
#include "planning/text_format.h"
#include "planning_support.h"

using namespace wexo;
using namespace wexo::test;

namespace {

struct TextCase {
    const char* mode;
    int cycle;
    const char* day;
    const char* week;
    const char* date;
    const char* month;
    const char* text;
};

std::ostream& operator<<(std::ostream& os, const TextCase& c) {
    return os << c.mode << " " << c.cycle;
}

class RuleText : public testing::TestWithParam<TextCase> {
protected:
    void SetUp() override { UseEnglishTexts(); }
};

TEST_P(RuleText, shouldDescribeTheRuleWithTheLanguageTablesTexts) {
    const TextCase& c = GetParam();
    TaskRecord t = Task("t", "plan");
    t.tStartAt = 1700000000;
    t.sMode = c.mode;
    t.nCycle = c.cycle;
    t.sDay = c.day;
    t.sWeek = c.week;
    t.sDate = c.date;
    t.sMonth = c.month;
    RuleDescription d;
    ASSERT_EQ(DescribeRule(t, false, d), WX_OK);
    EXPECT_EQ(d.sText, c.text);
    EXPECT_TRUE(d.hasRule);
    EXPECT_FALSE(d.blocked);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    English, RuleText,
    testing::Values(TextCase{"daily", 1, "", "", "", "", "Daily"},
                    TextCase{"daily", 3, "", "", "", "", "Every 3 days"},
                    TextCase{"weekly", 1, "0,1,2,3,4,5,6", "", "", "", "Daily"},
                    TextCase{"weekly", 2, "0,1,2,3,4,5,6", "", "", "", "Every 2 weeks on all day"},
                    TextCase{"weekly", 1, ",1,2,3,4,5", "", "", "", "Every weekday"},
                    TextCase{"weekly", 3, ",1,2,3,4,5", "", "", "", "Every 3 weeks on weekdays"},
                    TextCase{"weekly", 1, ",2,4", "", "", "", "Weekly on Tus,Thu"},
                    TextCase{"weekly", 2, "0,6", "", "", "", "Every 2 weeks on Sun,Sat "},
                    TextCase{"weekly", 1, ",3", "", "", "", "Weekly on Wed"},
                    TextCase{"monthly", 1, "", "", "15", "", "Monthly on Day 15 "},
                    TextCase{"monthly", 2, "", "", "15", "", "Every 2 Month on Day 15"},
                    TextCase{"monthly", 1, "", "", "-1", "", "Monthly on the last day"},
                    TextCase{"monthly", 4, "", "", "-2", "", "Every 4 Month on the last but one day"},
                    TextCase{"monthly", 1, "", "", "-3", "", "Monthly on third day from the end"},
                    TextCase{"monthly", 1, "", "", "-7", "", "Task sDate Error"},
                    TextCase{"monthly", 1, "5", "-1", "", "", "Monthly on The last Fri "},
                    TextCase{"monthly", 2, "2", "2", "", "", "Every 2 Month on The second  Tus"},
                    TextCase{"monthly", 1, "9", "7", "", "", "Monthly on  Mon "},
                    TextCase{"yearly", 1, "", "", "29", "1", "Annually On February 29"},
                    TextCase{"yearly", 2, "", "", "-1", "11", "Every 2 years On December the last day "},
                    TextCase{"hourly", 1, "", "", "", "", ""}));
// clang-format on

TEST(DescribeRule, shouldAppendTheEndDateButNotForAnEndOfMinusOne) {
    UseEnglishTexts();
    TaskRecord t = Task("t", "plan");
    t.tStartAt = 1700000000;
    t.sMode = "daily";
    t.nCycle = 1;
    t.tEndsOn = Local(2024, 5, 31, 18, 0);
    RuleDescription d;
    ASSERT_EQ(DescribeRule(t, false, d), WX_OK);
    EXPECT_EQ(d.sText, "Daily until 2024-05-31");
    t.tEndsOn = kNoRuleEnd;
    ASSERT_EQ(DescribeRule(t, false, d), WX_OK);
    EXPECT_EQ(d.sText, "Daily");
    t.tEndsOn = kUnconvertible;
    EXPECT_EQ(DescribeRule(t, false, d), WX_E_TIME_CONVERT);
}

TEST(DescribeRule, shouldBlockOccurrencesAndTasksWithoutAStart) {
    UseEnglishTexts();
    TaskRecord t = Task("t", "plan");
    t.sMode = "daily";
    t.nCycle = 1;
    t.tStartAt = 1700000000;
    RuleDescription d;

    ASSERT_EQ(DescribeRule(t, true, d), WX_OK);
    EXPECT_EQ(d.sText, "Please modify in Scheduled");
    EXPECT_TRUE(d.blocked);
    EXPECT_FALSE(d.hasRule);

    t.sRepeatNo = "20240315";
    ASSERT_EQ(DescribeRule(t, false, d), WX_OK);
    EXPECT_EQ(d.sText, "Please modify in Scheduled");
    EXPECT_TRUE(d.blocked);

    t.sRepeatNo.clear();
    t.sMode.clear();
    ASSERT_EQ(DescribeRule(t, false, d), WX_OK);
    EXPECT_EQ(d.sText, "Repeat ");
    EXPECT_FALSE(d.blocked);
    EXPECT_FALSE(d.hasRule);

    t.tStartAt = 0;
    ASSERT_EQ(DescribeRule(t, false, d), WX_OK);
    EXPECT_EQ(d.sText, "Please set Start Time first");
    EXPECT_TRUE(d.blocked);
}

TEST(FormatText, shouldFillOnlyPlaceholdersOfTheMatchingKind) {
    EXPECT_EQ(FormatText("Every %d Month on %s %s", {std::int64_t{2}, "The last", "Fri"}),
              "Every 2 Month on The last Fri");
    EXPECT_EQ(FormatText("%04d-%02d-%02d", {std::int64_t{7}, std::int64_t{3}, std::int64_t{9}}),
              "0007-03-09");
    EXPECT_EQ(FormatText("100%% %-5s|", {"ab"}), "100% ab   |");
    // A translated text with wrong or extra placeholders must not read values
    // that are not there.
    EXPECT_EQ(FormatText("Every %s days", {std::int64_t{5}}), "Every %s days");
    EXPECT_EQ(FormatText("%d %d %n %x", {std::int64_t{1}}), "1 %d %n %x");
    EXPECT_EQ(FormatText("%999999999d", {std::int64_t{1}}), "%999999999d");
    EXPECT_EQ(FormatText("trailing %", {}), "trailing %");
}

TEST(DescribeRule, shouldSurviveATranslationWithBrokenPlaceholders) {
    LoadLanguageTableFromText(0, "[Eng]\nlpWxRptDailyEvery=Every %s days %s %n\n");
    TaskRecord t = Task("t", "plan");
    t.tStartAt = 1700000000;
    t.sMode = "daily";
    t.nCycle = 4;
    RuleDescription d;
    const WxResult status = DescribeRule(t, false, d);
    LoadLanguageTableFromText(0, BuiltinLanguageText());
    ASSERT_EQ(status, WX_OK);
    EXPECT_EQ(d.sText, "Every %s days %s %n");
}

}  // namespace
