#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "ical/ics.h"
#include "ics_support.h"
#include "planning/local_time.h"
#include "planning_support.h"

using namespace wexo;
using namespace wexo::test;

namespace {

// A missing file gives an empty string, so the test then fails on the reader's "empty" fault
// rather than on a file error.
std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(WEXO_ICAL_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// ok is what IcsToTasks returned; fault only means something when ok is false, while notes list
// what was left out of a file that was still read.
struct Read {
    bool ok = false;
    std::map<std::string, IcsTask> byTitle;
    IcsNote fault;
    std::vector<IcsNote> notes;
};

Read ReadText(const std::string& text) {
    Read read;
    std::vector<IcsTask> tasks;
    read.ok = IcsToTasks(text, tasks, read.fault, read.notes);
    // Tasks are keyed by title, so a repeated title keeps only the last task and every fixture
    // needs distinct titles for the at() lookups.
    for (IcsTask& t : tasks) read.byTitle[t.task.sTitle] = t;
    return read;
}

// Each reminder becomes "mode/view/time;", so a single EXPECT_EQ checks all of them and their
// order.
std::string Reminders(const IcsTask& t) {
    std::string s;
    for (const ReminderRecord& r : t.reminders)
        s += r.sMode + "/" + r.sView + "/" + std::to_string(r.tTime) + ";";
    return s;
}

// Files as other calendar programs write them, made for these tests from the
// examples of RFC 5545; read in Shanghai, so that every zone is converted.
class IcsFiles : public testing::Test {
protected:
    // Shanghai is neither UTC nor any zone the fixtures name, so a time left unconverted shows up
    // as a wrong number.
    PlanningStore env{"Asia/Shanghai"};
};

TEST_F(IcsFiles, shouldReadAnOutlookExportWithItsWindowsTimeZone) {
    const Read r = ReadText(Fixture("outlook_tasks.ics"));
    ASSERT_TRUE(r.ok) << r.fault.nLine << ": " << r.fault.sReason;
    EXPECT_TRUE(r.notes.empty());
    ASSERT_EQ(r.byTitle.size(), 2u);

    const IcsTask& draft = r.byTitle.at("Submit Revised Internet-Draft");
    EXPECT_EQ(draft.task.tStartAt, 1179154800);  // 11:00 in New York, daylight saving
    EXPECT_EQ(draft.task.tEndAt, 1184000400);
    EXPECT_EQ(draft.task.bAllDay, 0);
    EXPECT_EQ(draft.task.nPriority, 3);
    EXPECT_EQ(draft.task.sNotes, "Send the revised draft to the working group.\n");
    EXPECT_EQ(draft.task.sAttribute, "plan");
    EXPECT_EQ(draft.sUid, "20070514T103211Z-123404@example.com");
    // A relative alarm is stored as an absolute time: 30 minutes before the start gives 1179154800
    // - 1800.
    EXPECT_EQ(Reminders(draft), "popup/relative/" + std::to_string(1179154800 - 1800) + ";");

    const IcsTask& tax = r.byTitle.at("Submit Quebec Income Tax Return for 2006");
    // A task with only a date and no start keeps tStartAt at 0 and is marked all-day.
    EXPECT_EQ(tax.task.tStartAt, 0);
    EXPECT_EQ(tax.task.tEndAt, 1177948800);  // the local midnight of the date
    EXPECT_EQ(tax.task.bAllDay, 1);
    EXPECT_EQ(tax.task.nPriority, 2);
    EXPECT_EQ(tax.task.vTags, (std::vector<std::string>{"FAMILY", "FINANCE"}));
    EXPECT_EQ(tax.task.sAttribute, "inbox");
}

TEST_F(IcsFiles, shouldReadAnAppleRemindersExportWithCountedRepeatsAndAlarms) {
    const Read r = ReadText(Fixture("apple_reminders.ics"));
    ASSERT_TRUE(r.ok) << r.fault.nLine << ": " << r.fault.sReason;
    EXPECT_TRUE(r.notes.empty());
    ASSERT_EQ(r.byTitle.size(), 3u);

    const IcsTask& draft = r.byTitle.at("Submit Revised Internet-Draft");
    EXPECT_EQ(draft.task.tCompleted, 1183802400);
    EXPECT_EQ(draft.task.nPriority, 1);
    EXPECT_EQ(draft.task.tStartAt, 1179140400);
    EXPECT_EQ(draft.task.tEndAt, 1183986000);

    // Weekly on Tuesday and Thursday, ten times: the tenth is 2 October.
    const IcsTask& call = r.byTitle.at("Team status call");
    EXPECT_EQ(call.task.sMode, "weekly");
    EXPECT_EQ(call.task.nCycle, 1);
    // Weekdays are stored as numbers after a leading comma: Tuesday 2 and Thursday 4 give ",2,4".
    EXPECT_EQ(call.task.sDay, ",2,4");
    // The count of repeats is turned into an end date, the day of the tenth call.
    EXPECT_EQ(call.task.tEndsOn, 875721600);
    // 900 seconds before the first call is a 15-minute alarm, stored as an absolute time.
    EXPECT_EQ(Reminders(call), "popup/relative/" + std::to_string(873190800 - 900) + ";");

    const IcsTask& flowers = r.byTitle.at("Buy flowers");
    EXPECT_EQ(flowers.task.bAllDay, 1);
    EXPECT_EQ(flowers.task.tStartAt, 858528000);
    // An absolute trigger keeps its own time and the view "absolute", unlike the relative ones
    // above.
    EXPECT_EQ(Reminders(flowers), "popup/absolute/858605400;");
}

TEST_F(IcsFiles, shouldReadAThunderbirdExportAndSayWhatItLeavesOut) {
    const Read r = ReadText(Fixture("thunderbird_tasks.ics"));
    ASSERT_TRUE(r.ok) << r.fault.nLine << ": " << r.fault.sReason;
    ASSERT_EQ(r.byTitle.size(), 2u);  // the VEVENT is no task

    const IcsTask& rent = r.byTitle.at("Miete überweisen, Nebenkosten prüfen");
    // The notes are compared byte for byte, including the non-ASCII quotes and the line break.
    EXPECT_EQ(rent.task.sNotes,
              "Überweisung an die Hausverwaltung; Betreff: Miete. Die Nebenkostenabrechnung "
              "liegt im Ordner „Wohnung“.\nDanach abheften.");
    EXPECT_EQ(rent.task.vTags, (std::vector<std::string>{"Wohnung", "Geld", "Monatlich"}));
    EXPECT_EQ(rent.task.tStartAt, 1706601600);  // 09:00 in Berlin, winter time
    EXPECT_EQ(rent.task.tEndAt, 1706634000);
    EXPECT_EQ(rent.task.tCompleted, 0);
    EXPECT_EQ(rent.task.sMode, "monthly");
    EXPECT_EQ(rent.task.sDate, "-2");
    // The notes below report, by fixture line, what the reader could not keep.
    EXPECT_TRUE(rent.reminders.empty());

    const IcsTask& claim = r.byTitle.at("任务：寄出报销单");
    EXPECT_EQ(claim.task.tStartAt, 1709272800);  // a floating time is local time
    // An empty sMode means the task does not repeat.
    EXPECT_EQ(claim.task.sMode, "");

    // Notes carry line numbers of the fixture, so an edit that shifts its lines must change 47 and
    // 59 here.
    ASSERT_EQ(r.notes.size(), 2u);
    EXPECT_EQ(r.notes[0].nLine, 47);
    EXPECT_NE(r.notes[0].sReason.find("before its start only"), std::string::npos);
    EXPECT_EQ(r.notes[1].nLine, 59);
    EXPECT_NE(r.notes[1].sReason.find("BYDAY=1SU,-1SU"), std::string::npos);
}

TEST_F(IcsFiles, shouldStoreEveryTaskOfAFileMarkedForSync) {
    std::vector<IcsTask> tasks;
    IcsNote fault;
    std::vector<IcsNote> notes;
    ASSERT_TRUE(IcsToTasks(Fixture("apple_reminders.ics"), tasks, fault, notes));
    std::size_t added = 0, present = 0;
    // added counts new tasks and present counts tasks already in the store.
    ASSERT_EQ(ImportTasks(*env.store, tasks, added, present), WX_OK);
    EXPECT_EQ(added, 3u);
    // The draft with a completion time goes to the completed tasks; the other two stay active.
    EXPECT_EQ(env.store->CompletedTasks().size(), 1u);
    EXPECT_EQ(env.store->ActiveTasks().size(), 2u);
    ForEachTask(*env.store, [](const TaskRecord& t) {
        // Each imported task is logged as "ADD", which marks it for sync, and gets a 24-character
        // id.
        EXPECT_EQ(t.sStatusLog, "ADD");
        EXPECT_EQ(t.sId.size(), 24u);
    });
}

constexpr const char* kGood =
    "BEGIN:VCALENDAR\r\n"
    "VERSION:2.0\r\n"
    "PRODID:-//Example//Tasks//EN\r\n"
    "BEGIN:VTODO\r\n"
    "UID:first@example.com\r\n"
    "SUMMARY:First\r\n"
    "END:VTODO\r\n"
    "BEGIN:VTODO\r\n"
    "UID:second@example.com\r\n"
    "SUMMARY:Second\r\n"
    "DTSTART:20240101T100000Z\r\n"  // line 11
    "END:VTODO\r\n"
    "END:VCALENDAR\r\n";

// line is where the fault must be reported, and reason is a part its text must contain.
struct BadCase {
    const char* name;
    std::string text;
    int line;
    const char* reason;
};

std::string Replace(const std::string& line11) {
    std::string text = kGood;
    const std::string old = "DTSTART:20240101T100000Z\r\n";
    text.replace(text.find(old), old.size(), line11);
    return text;
}

class IcsBadFiles : public testing::TestWithParam<BadCase> {
protected:
    PlanningStore env{"UTC"};
};

TEST_P(IcsBadFiles, shouldRefuseTheWholeFileWithTheLineAndWhy) {
    const BadCase& c = GetParam();
    std::vector<IcsTask> tasks;
    IcsNote fault;
    std::vector<IcsNote> notes;
    EXPECT_FALSE(IcsToTasks(c.text, tasks, fault, notes));
    // The valid task before the fault is not returned either: a fault refuses the whole file.
    EXPECT_TRUE(tasks.empty());
    EXPECT_EQ(fault.nLine, c.line);
    EXPECT_NE(fault.sReason.find(c.reason), std::string::npos) << fault.sReason;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, IcsBadFiles,
    testing::Values(
        BadCase{"empty", "", 1, "empty"},
        BadCase{"no_calendar", "BEGIN:VTODO\r\nSUMMARY:x\r\nEND:VTODO\r\n", 1,
                "does not begin with BEGIN:VCALENDAR"},
        BadCase{"not_a_line", Replace("DTSTART 20240101\r\n"), 11, "not a content line"},
        BadCase{"no_colon", Replace("DTSTART;VALUE=DATE\r\n"), 11, "no ':'"},
        BadCase{"bad_date", Replace("DTSTART:2024-13-45\r\n"), 11, "is no date"},
        BadCase{"no_such_day", Replace("DUE;VALUE=DATE:20230229\r\n"), 11,
                "no date of the calendar"},
        BadCase{"date_with_time", Replace("DUE;VALUE=DATE:20240101T100000\r\n"), 11, "VALUE=DATE"},
        BadCase{"priority", Replace("PRIORITY:high\r\n"), 11, "PRIORITY is a number"},
        BadCase{"priority_range", Replace("PRIORITY:12\r\n"), 11, "PRIORITY is a number"},
        BadCase{"status", Replace("STATUS:MAYBE\r\n"), 11, "STATUS"},
        BadCase{"rrule", Replace("DTSTART:20240101T100000Z\r\nRRULE:FREQ=SOMETIMES\r\n"), 12,
                "RRULE"},
        BadCase{"zone", Replace("DTSTART;TZID=Mars/Olympus_Mons:20240101T100000\r\n"), 11,
                "Mars/Olympus_Mons"},
        BadCase{"due_first", Replace("DTSTART:20240102T100000Z\r\nDUE:20240101T100000Z\r\n"), 12,
                "DUE is earlier"},
        BadCase{"trigger",
                Replace("BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:soon\r\nEND:VALARM\r\n"), 13,
                "TRIGGER"},
        BadCase{"unclosed", Replace("BEGIN:VALARM\r\n"), 12, "closes BEGIN:VALARM of line 11"},
        BadCase{"not_utf8", Replace("DESCRIPTION:caf\xE9\r\n"), 11, "not UTF-8"},
        BadCase{"after_end", std::string(kGood) + "SUMMARY:late\r\n", 14, "after END:VCALENDAR"},
        BadCase{"cut_short",
                std::string(kGood).substr(0, std::string(kGood).rfind("END:VCALENDAR")), 12,
                "ends inside VCALENDAR"}),
    [](const testing::TestParamInfo<BadCase>& p) { return std::string(p.param.name); });

TEST_F(IcsFiles, shouldStoreNothingWhenTheStoreRefusesOneTask) {
    std::vector<IcsTask> tasks;
    IcsNote fault;
    std::vector<IcsNote> notes;
    ASSERT_TRUE(IcsToTasks(kGood, tasks, fault, notes));
    // An SQLite trigger aborts only the insert of "Second", after "First" has been inserted.
    ASSERT_TRUE(SqlProbe(*env.store)
                    .Exec("CREATE TRIGGER refuse BEFORE INSERT ON task WHEN NEW.title = 'Second' "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    std::size_t added = 0, present = 0;
    // The import fails and no row is left, so the task inserted before the refused one is rolled
    // back as well.
    EXPECT_NE(ImportTasks(*env.store, tasks, added, present), WX_OK);
    EXPECT_EQ(added, 0u);
    EXPECT_TRUE(env.store->ActiveTasks().empty());
    EXPECT_TRUE(SqlProbe(*env.store).Rows("SELECT id FROM task;").empty());
}

}  // namespace

namespace {

// With INTERVAL=2, which weekdays share a fortnight depends on WKST; only the rule with weeks
// starting on Monday is kept.
TEST_F(IcsFiles, shouldKeepAFortnightlySundayRuleOnlyWhenItsWeeksStartOnMonday) {
    const auto rule = [](const std::string& rrule) {
        return ReadText(
            "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nSUMMARY:Call home\r\n"
            "DTSTART:20240107T100000Z\r\nRRULE:" +
            rrule + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    };
    Read monday = rule("FREQ=WEEKLY;INTERVAL=2;WKST=MO;BYDAY=SU,TU");
    ASSERT_TRUE(monday.ok);
    // Sunday is 0 and comes last, after Tuesday, as in a week that starts on Monday.
    EXPECT_EQ(monday.byTitle.at("Call home").task.sDay, ",2,0");
    EXPECT_TRUE(monday.notes.empty());
    Read sunday = rule("FREQ=WEEKLY;INTERVAL=2;WKST=SU;BYDAY=SU,TU");
    ASSERT_TRUE(sunday.ok);
    EXPECT_EQ(sunday.byTitle.at("Call home").task.sMode, "");
    ASSERT_EQ(sunday.notes.size(), 1u);
    EXPECT_EQ(sunday.notes[0].nLine, 5);
}

}  // namespace
