/*
 * Checks that the record writers produce the exact JSON request bodies the service reads, and that
 * values from the writers read back through the record readers. Fixed body strings are compared
 * whole against ProjectToJson, ContextToJson and TaskToJson, so key order, spacing, nulls and
 * non-ASCII text are all under test. A parameterised suite writes each record in one WireForm and
 * reads it in both forms, showing which members survive only in the matching form. Answer-form
 * tests check that empty parts in a service entry clear a stored task's parts, and that tags and
 * contacts round-trip.
 */
#include <gtest/gtest.h>

#include "testsupport/temp_dir.h"
#include "wire/record_readers.h"
#include "wire/record_writers.h"
#include "wire_records.h"

using namespace wexo;

namespace {

// Expected body for SomeProject(): a tCompleted of -1 is written as null, and tCreated 1300000000
// as 2011-03-13 07:06:40 +0000, which holds while the process zone is UTC (the Kolkata test shows
// the offset follows the zone).
const char* const kProjectBody = R"json({
   "completed" : null,
   "created" : "2011-03-13 07:06:40 +0000",
   "deleted" : null,
   "name" : "Home 家",
   "position" : 3
})json";

// Members the test leaves unset still appear in the body: deleted as null, name as an empty string
// and position as 0.
const char* const kContextBody = R"json({
   "created" : "2011-03-13 07:06:40 +0000",
   "deleted" : null,
   "name" : "",
   "position" : 0
})json";

// The plain task carries no assignment, reminders or repeater keys at all, while each unset scalar
// field still appears as null.
const char* const kPlainTaskBody = R"json({
   "all_day" : 1,
   "archived" : null,
   "attribute" : "inbox",
   "completed" : null,
   "context" : null,
   "created" : "2011-03-13 07:06:40 +0000",
   "deleted" : null,
   "end_at" : null,
   "forworded_by" : null,
   "hidden" : null,
   "id" : "q83vEjRWeJCrze8SNFZ4kA==",
   "notes" : null,
   "priority" : 2,
   "project" : null,
   "repeat_no" : null,
   "start_at" : null,
   "tags" : null,
   "title" : "Buy milk",
   "trashed" : null,
   "updated" : "2011-03-13 07:07:40 +0000"
})json";

// The nested assignment, reminders, repeater and tags sit among the scalar keys in the same sorted
// order; the newline in notes and the quotes in title are escaped, and non-ASCII text is written
// as is.
const char* const kRichTaskBody = R"json({
   "all_day" : 0,
   "archived" : null,
   "assignment" : 
   {
      "attribute" : "assign",
      "autocomplete" : "1",
      "items" : 
      [
         {
            "contact" : "ann@example.com",
            "status" : "waiting"
         },
         {
            "contact" : "cy@example.com",
            "status" : "waiting"
         }
      ]
   },
   "attribute" : "plan",
   "completed" : null,
   "context" : "Office",
   "created" : "2011-03-13 07:06:40 +0000",
   "deleted" : null,
   "end_at" : "2011-03-13 09:06:40 +0000",
   "forworded_by" : "bob@example.com",
   "hidden" : "2011-03-13 07:08:40 +0000",
   "id" : "q83vEjRWeJCrze8SNFZ4kA==",
   "notes" : "line one\nline two: 家",
   "priority" : 3,
   "project" : "Home 家",
   "reminders" : 
   [
      {
         "mode" : "popup",
         "send" : 0,
         "time" : "2011-03-13 07:40:00 +0000",
         "view" : "absolute"
      },
      {
         "mode" : "email",
         "send" : 1,
         "time" : "2011-03-13 07:51:40 +0000",
         "view" : "-15m"
      }
   ],
   "repeat_no" : "20110314",
   "repeater" : 
   {
      "cycle" : 1,
      "date" : null,
      "day" : null,
      "ends_on" : "2011-07-07 00:53:20 +0000",
      "mode" : "weekly",
      "month" : null,
      "week" : "1,3,5"
   },
   "start_at" : "2011-03-13 08:06:40 +0000",
   "tags" : 
   [
      "work",
      "家"
   ],
   "title" : "Weekly review \"Q1\"",
   "trashed" : null,
   "updated" : "2011-03-13 07:07:40 +0000"
})json";

// Project written by several tests; sStatusLog is set to "MOD" but kProjectBody has no such key,
// so the status log is not part of the body.
ProjectRecord SomeProject() {
    ProjectRecord p;
    p.sName = "Home 家";
    p.tCompleted = -1;
    p.tCreated = 1300000000;
    p.nPosition = 3;
    p.sStatusLog = "MOD";
    return p;
}

// The context gets only tCreated and a status log, so the rest of its body comes from the record's
// defaults.
TEST(RequestBodies, shouldWriteAProjectAndAContextAsTheServiceReadsThem) {
    EXPECT_EQ(ProjectToJson(SomeProject()), kProjectBody);
    ContextRecord c;
    c.tCreated = 1300000000;
    c.sStatusLog = "ADD";
    EXPECT_EQ(ContextToJson(c), kContextBody);  // an empty name is still a string
}

TEST(RequestBodies, shouldWriteAPlainTaskWithNullsAndWithoutOptionalParts) {
    EXPECT_EQ(TaskToJson(test::PlainTask()), kPlainTaskBody);
}

TEST(RequestBodies, shouldWriteRepeatRuleAssignmentRemindersAndTags) {
    EXPECT_EQ(TaskToJson(test::RichTask().task), kRichTaskBody);
}

TEST(RequestBodies, shouldWriteTheOffsetOfTheWritersZone) {
    // The zone is switched only for this scope; 07:06:40 UTC plus 5 h 30 min gives the expected
    // 12:36:40 +0530.
    test::ScopedTimeZone zone("Asia/Kolkata");
    const std::string body = ProjectToJson(SomeProject());
    EXPECT_NE(body.find("\"created\" : \"2011-03-13 12:36:40 +0530\""), std::string::npos) << body;
}

// A body read back in the same direction gives the record it was written
// from; read in the other direction, exactly the three members whose names
// differ are lost.
class WireDirection : public testing::TestWithParam<WireForm> {};

// Runs once per WireForm; "other" is the opposite form, used to show which members only read back
// in the form they were written in.
TEST_P(WireDirection, shouldReadBackWhatWasWrittenInTheSameForm) {
    const WireForm form = GetParam();
    const WireForm other = form == WireForm::Request ? WireForm::Answer : WireForm::Request;

    const ProjectRecord p = SomeProject();
    const ProjectRecord p2 = ReadProject(ProjectToValue(p, form), form);
    EXPECT_EQ(p2.sName, p.sName);
    // A tCompleted of -1 is written as null and reads back as 0, so that value does not survive
    // the round trip.
    EXPECT_EQ(p2.tCompleted, 0);
    EXPECT_EQ(p2.tCreated, p.tCreated);
    EXPECT_EQ(p2.nPosition, 3);
    // Read in the other form the position member is not found, so nPosition stays 0.
    EXPECT_EQ(ReadProject(ProjectToValue(p, form), other).nPosition, 0);

    ContextRecord c;
    c.sName = "Office";
    c.nPosition = 7;
    c.tDeleted = 1300000000;
    const ContextRecord c2 = ReadContext(ContextToValue(c, form), form);
    EXPECT_EQ(c2.sName, "Office");
    EXPECT_EQ(c2.nPosition, 7);
    EXPECT_EQ(c2.tDeleted, 1300000000);
    EXPECT_EQ(ReadContext(ContextToValue(c, form), other).nPosition, 0);

    const test::FullTask f = test::RichTask();
    const TaskRecord& t = f.task;
    // An empty TaskRecord is the base, so everything in e.task comes from the body itself.
    const TaskEntry e = ReadTaskEntry(TaskToValue(t, form), TaskRecord(), form);
    // Writing the read task again yields the same JSON value, a whole-record check that avoids
    // listing every member.
    EXPECT_EQ(TaskToValue(e.task, form), TaskToValue(t, form));
    EXPECT_EQ(e.task.sForwordedBy, "bob@example.com");
    ASSERT_EQ(e.task.vReminders.size(), 2u);
    EXPECT_EQ(e.task.vReminders[1]->bSent, 1);
    // The reader fills each reminder's task id and repeat number from the task itself.
    EXPECT_EQ(e.task.vReminders[1]->sTaskId, t.sId);
    EXPECT_EQ(e.task.vReminders[1]->sRepeatNo, t.sRepeatNo);
    ASSERT_EQ(e.task.vAssignItems.size(), 2u);
    EXPECT_EQ(e.task.vAssignItems[0]->sTaskId, t.sId);

    // In the crossed form the forwarding address and the reminder's sent flag are lost, while
    // members with shared names such as the title still read.
    const TaskEntry crossed = ReadTaskEntry(TaskToValue(t, form), TaskRecord(), other);
    EXPECT_EQ(crossed.task.sForwordedBy, "");
    EXPECT_EQ(crossed.task.vReminders[1]->bSent, 0);
    EXPECT_EQ(crossed.task.sTitle, t.sTitle);
}

// The lambda gives the two instances readable names instead of numeric suffixes.
INSTANTIATE_TEST_SUITE_P(Forms, WireDirection, testing::Values(WireForm::Request, WireForm::Answer),
                         [](const testing::TestParamInfo<WireForm>& p) {
                             return p.param == WireForm::Request ? "Request" : "Answer";
                         });

TEST(AnswerEntries, shouldCarryEmptyListsSoThatAReaderClearsThem) {
    // Given a stored task with a rule, reminders and tags, and the service's
    // entry for the same task after all of them were removed
    test::FullTask stored = test::RichTask();
    // The entry is a plain task in answer form: no repeat rule, assignment, reminders or tags.
    const Json::Value entry = TaskToValue(test::PlainTask(), WireForm::Answer);

    // When the client reads the entry over the stored task
    const TaskEntry e = ReadTaskEntry(entry, stored.task, WireForm::Answer);

    // Then nothing of the old parts is left
    EXPECT_TRUE(e.bRepeater && e.bAssignment && e.bReminders && e.bTags);
    // An empty mode and a zero end date show that the stored weekly rule ending 2011-07-07 was
    // cleared.
    EXPECT_EQ(e.task.sMode, "");
    EXPECT_EQ(e.task.tEndsOn, 0);
    EXPECT_EQ(e.task.sAssignmentAttribute, "");
    EXPECT_TRUE(e.task.vAssignItems.empty());
    EXPECT_TRUE(e.task.vReminders.empty());
    EXPECT_TRUE(e.task.vTags.empty());
}

// Tags and contacts have no WireForm argument; one writer and one reader cover them.
TEST(AnswerEntries, shouldWriteTagsAndContactsWithTheMembersTheClientReads) {
    TagRecord tag;
    tag.sName = "work";
    tag.nRank = 4;
    tag.tCreated = 1300000000;
    const TagRecord tag2 = ReadTag(TagToValue(tag));
    EXPECT_EQ(tag2.sName, "work");
    EXPECT_EQ(tag2.nRank, 4);
    EXPECT_EQ(tag2.tCreated, 1300000000);

    ContactRecord contact;
    contact.sEmail = "ann@example.com";
    contact.sName = "Ann";
    contact.sPhone = "+86 10 1234";
    contact.sBirthday = "1980-02-03";
    contact.tUpdated = 1300000000;
    const ContactRecord contact2 = ReadContact(ContactToValue(contact));
    EXPECT_EQ(contact2.sEmail, contact.sEmail);
    EXPECT_EQ(contact2.sName, contact.sName);
    EXPECT_EQ(contact2.sPhone, contact.sPhone);
    EXPECT_EQ(contact2.sBirthday, contact.sBirthday);
    EXPECT_EQ(contact2.tUpdated, contact.tUpdated);
}

}  // namespace
