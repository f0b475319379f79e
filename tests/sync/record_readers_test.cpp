#include <gtest/gtest.h>

#include <string>

#include "wire/json_values.h"
#include "wire/record_readers.h"
#include "wire/settings_answer.h"
#include "wire_records.h"

using namespace wexo;

namespace {

Json::Value Parse(const std::string& text) {
    Json::Value v;
    EXPECT_TRUE(ParseJson(text, v)) << text;
    return v;
}

const char* const kAnswer = R"json({
  "server_time": "2011-03-13 15:06:40 +0800",
  "resources": {
    "projects": {"entries": [
      {"name": "Home", "pos": 2, "position": 9, "created": "2011-03-13 07:06:40 +0000",
       "completed": null, "deleted": "2011-03-14 07:06:40 +0000", "unknown": [1, 2]}
    ]},
    "contexts": {"entries": [{"name": "Office", "pos": 5, "created": "2011-03-13 07:06:40 +0000"}]},
    "tags": {"entries": [{"name": "work", "rank": 3, "deleted": null}]},
    "contacts": {"entries": [{"email": "ann@example.com", "name": "Ann", "phone": "123",
                              "birthday": "1980-02-03", "notes": "met in Shanghai", "status": "ok",
                              "updated": "2011-03-13 07:06:40 +0000"}]},
    "tasks": {"entries": [
      {"id": "q83vEjRWeJCrze8SNFZ4kA==", "repeat_no": "", "title": "Buy milk", "notes": "2 litres",
       "context": "Office", "project": "Home", "attribute": "next", "forwarded_by": "bob@example.com",
       "forworded_by": "not this one", "all_day": true, "priority": 2,
       "start_at": null, "end_at": "2011-03-13 09:06:40 +0000", "completed": null,
       "created": "2011-03-13 07:06:40 +0000", "updated": "2011-03-13 07:07:40 +0000",
       "repeater": {"cycle": 2, "mode": "daily", "ends_on": null},
       "assignment": {"attribute": "assign", "autocomplete": "1",
                      "items": [{"contact": "ann@example.com", "status": "waiting"}]},
       "reminders": [{"mode": "popup", "view": "absolute", "time": "2011-03-13 08:00:00 +0000",
                      "sent": 1, "send": 0}],
       "tags": ["work", "home"]}
    ]}
  }
})json";

TEST(SyncAnswer, shouldReadEveryCollectionWithTheAnswersMemberNames) {
    const Json::Value answer = Parse(kAnswer);
    EXPECT_EQ(SyncServerTime(answer), 1300000000);

    const Json::Value& projects = SyncEntries(answer, "projects");
    ASSERT_EQ(projects.size(), 1u);
    const ProjectRecord p = ReadProject(projects[0]);
    EXPECT_EQ(p.sName, "Home");
    EXPECT_EQ(p.nPosition, 2);
    EXPECT_EQ(p.tCreated, 1300000000);
    EXPECT_EQ(p.tCompleted, 0);
    EXPECT_EQ(p.tDeleted, 1300086400);

    const ContextRecord c = ReadContext(SyncEntries(answer, "contexts")[0]);
    EXPECT_EQ(c.sName, "Office");
    EXPECT_EQ(c.nPosition, 5);

    const TagRecord tag = ReadTag(SyncEntries(answer, "tags")[0]);
    EXPECT_EQ(tag.sName, "work");
    EXPECT_EQ(tag.nRank, 3);
    EXPECT_EQ(tag.tDeleted, 0);

    const ContactRecord contact = ReadContact(SyncEntries(answer, "contacts")[0]);
    EXPECT_EQ(contact.sEmail, "ann@example.com");
    EXPECT_EQ(contact.sNotes, "met in Shanghai");
    EXPECT_EQ(contact.sStatus, "ok");
    EXPECT_EQ(contact.tUpdated, 1300000000);

    const TaskEntry e = ReadTaskEntry(SyncEntries(answer, "tasks")[0]);
    const TaskRecord& t = e.task;
    EXPECT_EQ(t.sId, "q83vEjRWeJCrze8SNFZ4kA==");
    EXPECT_EQ(t.sTitle, "Buy milk");
    EXPECT_EQ(t.sNotes, "2 litres");
    EXPECT_EQ(t.sAttribute, "next");
    EXPECT_EQ(t.sForwordedBy, "bob@example.com");
    EXPECT_EQ(t.bAllDay, 1);
    EXPECT_EQ(t.nPriority, 2);
    EXPECT_EQ(t.tStartAt, 0);
    EXPECT_EQ(t.tEndAt, 1300007200);
    EXPECT_EQ(t.nCycle, 2);
    EXPECT_EQ(t.sMode, "daily");
    EXPECT_EQ(t.sAssignmentAttribute, "assign");
    ASSERT_EQ(t.vAssignItems.size(), 1u);
    EXPECT_EQ(t.vAssignItems[0]->sContact, "ann@example.com");
    ASSERT_EQ(t.vReminders.size(), 1u);
    EXPECT_EQ(t.vReminders[0]->bSent, 1);
    EXPECT_EQ(t.vReminders[0]->tTime, 1300003200);
    EXPECT_EQ(t.vReminders[0]->sTaskId, t.sId);
    EXPECT_EQ(t.vTags, (std::vector<std::string>{"work", "home"}));
}

TEST(SyncAnswer, shouldFindNoEntriesWhereThePathIsMissingOrOfAnotherType) {
    for (const char* text : {
             R"({})",
             R"([])",
             R"("text")",
             R"({"resources": []})",
             R"({"resources": {"tasks": null}})",
             R"({"resources": {"tasks": []}})",
             R"({"resources": {"tasks": {"entries": {"0": {"id": "x"}}}}})",
             R"({"resources": {"tasks": {"entries": "x"}}})",
             R"({"resources": {"tasks": {"entries": null}}})",
         }) {
        const Json::Value answer = Parse(text);
        EXPECT_TRUE(SyncEntries(answer, "tasks").empty()) << text;
        EXPECT_EQ(SyncServerTime(answer), 0) << text;
    }
}

// Entries whose members are missing, null or of a type the format does not
// give them: every field takes its default and nothing throws.
class OddEntry : public testing::TestWithParam<const char*> {};

TEST_P(OddEntry, shouldGiveTheDefaultsOfTheFormat) {
    const Json::Value entry = Parse(GetParam());

    const ProjectRecord p = ReadProject(entry);
    EXPECT_EQ(p.sName, "");
    EXPECT_EQ(p.nPosition, 0);
    EXPECT_EQ(p.tCreated, 0);
    EXPECT_EQ(p.tDeleted, 0);
    const ContactRecord contact = ReadContact(entry);
    EXPECT_EQ(contact.sEmail, "");
    EXPECT_EQ(contact.tUpdated, 0);
    EXPECT_EQ(ReadTag(entry).nRank, 0);

    TaskRecord stored;
    stored.sMode = "daily";
    stored.nCycle = 3;
    stored.vTags = {"kept"};
    stored.sAssignmentAttribute = "assign";
    const TaskEntry e = ReadTaskEntry(entry, stored);
    const TaskRecord& t = e.task;
    EXPECT_EQ(t.sId, "");
    EXPECT_EQ(t.sTitle, "");
    EXPECT_EQ(t.sForwordedBy, "");
    EXPECT_EQ(t.bAllDay, 0);
    EXPECT_EQ(t.nPriority, 0);
    EXPECT_EQ(t.tStartAt, 0);
    EXPECT_EQ(t.tCompleted, 0);
    // Lists and the rule are replaced only by an entry that carries them.
    EXPECT_FALSE(e.bRepeater || e.bAssignment || e.bReminders || e.bTags);
    EXPECT_EQ(t.sMode, "daily");
    EXPECT_EQ(t.nCycle, 3);
    EXPECT_EQ(t.sAssignmentAttribute, "assign");
    EXPECT_EQ(t.vTags, std::vector<std::string>{"kept"});

    const UserInfo info = ReadUserSettings(entry);
    EXPECT_EQ(info.sId, "");
    EXPECT_EQ(info.nGender, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Members, OddEntry,
    testing::Values(
        R"({})", R"(null)", R"(42)", R"("entry")", R"([{"name": "Home"}])",
        R"({"name": null, "pos": null, "created": null, "deleted": null, "email": null,
            "id": null, "title": null, "all_day": null, "priority": null, "start_at": null,
            "repeater": null, "assignment": null, "reminders": null, "tags": null, "gender": null})",
        R"({"name": 7, "pos": "2", "created": 1300000000, "deleted": true, "email": ["a"], "rank": 1.5,
            "id": {}, "title": false, "forwarded_by": 3, "all_day": "", "priority": "high",
            "start_at": {"t": 1}, "completed": [], "updated": 1300000000,
            "repeater": "daily", "assignment": [], "reminders": {"mode": "popup"}, "tags": "work",
            "gender": 0, "id": [] })",
        R"({"pos": 4294967296, "priority": -2147483649, "rank": 1e300, "all_day": 0.0})"));

TEST(SyncAnswer, shouldReadFlagsWithTheFormatsBooleanConversion) {
    const std::pair<const char*, bool> cases[] = {
        {"null", false}, {"false", false}, {"true", true}, {"0", false},        {"2", true},
        {"-1", true},    {"0.0", false},   {"0.5", true},  {"\"\"", false},     {"\"0\"", true},
        {"[]", false},   {"[0]", true},    {"{}", false},  {"{\"a\":0}", true},
    };
    for (const auto& [text, truth] : cases) {
        const Json::Value entry = Parse(std::string(R"({"all_day": )") + text + "}");
        EXPECT_EQ(ReadTaskEntry(entry).task.bAllDay, truth ? 1 : 0) << text;
    }
}

TEST(SyncAnswer, shouldEmptyAListOnlyForAnEmptyArrayAndSkipOddElements) {
    test::FullTask stored = test::RichTask();

    const TaskEntry cleared = ReadTaskEntry(Parse(R"({"tags": [], "reminders": []})"), stored.task);
    EXPECT_TRUE(cleared.bTags && cleared.bReminders);
    EXPECT_TRUE(cleared.task.vTags.empty());
    EXPECT_TRUE(cleared.task.vReminders.empty());
    EXPECT_EQ(cleared.task.vAssignItems, stored.task.vAssignItems);  // the stored items, untouched

    const TaskEntry odd = ReadTaskEntry(Parse(R"({"id": "T", "tags": ["a", null, 3, {}, "b"],
                  "reminders": [null, "popup", {"mode": "email"}, 1],
                  "assignment": {"items": [null, {"contact": "ann@example.com"}, []]}})"),
                                        stored.task);
    EXPECT_EQ(odd.task.vTags, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(odd.task.vReminders.size(), 1u);
    EXPECT_EQ(odd.task.vReminders[0]->sMode, "email");
    EXPECT_EQ(odd.task.vReminders[0]->sTaskId, "T");
    ASSERT_EQ(odd.task.vAssignItems.size(), 1u);
    EXPECT_EQ(odd.task.sAssignmentAttribute, "");
}

TEST(SyncAnswer, shouldKeepOwnedListsValidWhenTheEntryIsMoved) {
    std::vector<TaskEntry> entries;
    for (int i = 0; i < 20; ++i) {
        entries.push_back(ReadTaskEntry(
            Parse(R"({"id": ")" + std::to_string(i) + R"(", "reminders": [{"mode": "popup"}],
                "assignment": {"items": [{"contact": "c"}]}})")));
    }
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(entries[i].task.vReminders[0], entries[i].reminders[0].get());
        EXPECT_EQ(entries[i].task.vReminders[0]->sTaskId, std::to_string(i));
        EXPECT_EQ(entries[i].task.vAssignItems[0]->sTaskId, std::to_string(i));
    }
}

TEST(SyncAnswer, shouldReplaceInvalidUtf8InFreeTextsOnly) {
    const std::string bad = "Caf\xC3 \xFF";
    Json::Value entry(Json::objectValue);
    entry["title"] = bad;
    entry["notes"] = bad;
    entry["project"] = bad;
    entry["attribute"] = bad;
    entry["tags"].append(bad);
    const TaskRecord t = ReadTaskEntry(entry).task;
    const std::string replaced = "Caf\xEF\xBF\xBD \xEF\xBF\xBD";
    EXPECT_EQ(t.sTitle, replaced);
    EXPECT_EQ(t.sNotes, replaced);
    EXPECT_EQ(t.sProject, replaced);
    EXPECT_EQ(t.vTags[0], replaced);
    EXPECT_EQ(t.sAttribute, bad);

    Json::Value named(Json::objectValue);
    named["name"] = bad;
    named["email"] = bad;
    EXPECT_EQ(ReadProject(named).sName, replaced);
    EXPECT_EQ(ReadContact(named).sEmail, replaced);
}

TEST(SyncAnswer, shouldReadARequestBodyAsTheWholeTask) {
    // A request carries the whole task: a missing or null list means none.
    test::FullTask stored = test::RichTask();
    const TaskEntry e =
        ReadTaskEntry(Parse(R"({"id": "T", "tags": null})"), stored.task, WireForm::Request);
    EXPECT_TRUE(e.bRepeater && e.bAssignment && e.bReminders && e.bTags);
    EXPECT_EQ(e.task.sMode, "");
    EXPECT_TRUE(e.task.vTags.empty());
    EXPECT_TRUE(e.task.vReminders.empty());
    EXPECT_TRUE(e.task.vAssignItems.empty());
}

TEST(Json, shouldRefuseTextThatIsNotJsonWithoutThrowing) {
    Json::Value v(7);
    EXPECT_FALSE(ParseJson("", v));
    EXPECT_FALSE(ParseJson("{\"a\": ", v));
    EXPECT_FALSE(ParseJson("<html>502 Bad Gateway</html>", v));
    EXPECT_FALSE(ParseJson(std::string(100000, '['), v));
    EXPECT_EQ(v, Json::Value(7));
}

TEST(SettingsAnswer, shouldReadTheAccountsSettings) {
    const UserInfo info = ReadUserSettings(Parse(R"({
        "id": "u1", "account": "ann@example.com", "username": "ann", "nickname": "Annie",
        "gender": true, "language": "zh_CN", "user_timezone": "Asia/Shanghai", "week_start": "1",
        "birthday": "1980-02-03"})"));
    EXPECT_EQ(info.sId, "u1");
    EXPECT_EQ(info.sAccount, "ann@example.com");
    EXPECT_EQ(info.sUsername, "ann");
    EXPECT_EQ(info.sNickname, "Annie");
    EXPECT_EQ(info.nGender, 1);
    EXPECT_EQ(info.sLanguage, "zh_CN");
    EXPECT_EQ(info.sUserTimezone, "Asia/Shanghai");
    EXPECT_EQ(info.sWeekStart, "1");
    EXPECT_EQ(info.nBirthdayYear, 0);
    EXPECT_EQ(ReadUserSettings(UserSettingsToValue(info)).sWeekStart, "1");
}

}  // namespace
