// Posting and pulling through HTTP: what devices of one account see of each
// other's changes, and what accounts never see of each other.
#include <map>

#include "api_fixture.h"
#include "wire/record_readers.h"
#include "wire/wire_time.h"

namespace wexo::server {
namespace {

// Adds helpers that post and pull through one client and turn answers into maps and sorted lists,
// so tests compare content regardless of the order of entries in an answer.
class SyncTest : public ApiTest {
protected:
    // The sync answer, checked to be one.
    Json::Value Pull(test::TestClient& client, const std::string& query = "") {
        // The query is appended as given, so callers escape it themselves; every answer must carry
        // server_time as a string, the mark a later pull passes back as updated_after.
        auto reply = client.Get("/v1/sync_many" + query);
        EXPECT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(reply.Header("Content-Type"), "application/json");
        Json::Value answer = Parse(reply.body);
        EXPECT_TRUE(answer["server_time"].isString());
        return answer;
    }

    // Tasks of an answer by "id/repeat_no", read as the client reads them.
    static std::map<std::string, WireTask> Tasks(const Json::Value& answer) {
        std::map<std::string, WireTask> tasks;
        for (const Json::Value& entry : SyncEntries(answer, "tasks")) {
            WireTask task = ReadTaskEntry(entry);
            // A plain task is keyed "id/" and an occurrence "series/20231115"; a key seen twice
            // fails the test, and emplace then keeps the first entry.
            std::string key = task.task.sId + "/" + task.task.sRepeatNo;
            EXPECT_EQ(tasks.count(key), 0u) << "a task twice in one answer: " << key;
            tasks.emplace(key, std::move(task));
        }
        return tasks;
    }

    // Contacts are read by "email", every other collection by "name"; sorting makes the result
    // independent of answer order.
    static std::vector<std::string> Names(const Json::Value& answer, const char* collection) {
        std::vector<std::string> names;
        for (const Json::Value& entry : SyncEntries(answer, collection))
            names.push_back(
                entry[std::string(collection) == "contacts" ? "email" : "name"].asString());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Builds the query for changes since an earlier answer, escaping the blanks and zone sign of
    // its server_time.
    static std::string UpdatedAfter(const Json::Value& answer) {
        return "?updated_after=" +
               httplib::detail::encode_query_param(answer["server_time"].asString());
    }

    // The documented push answers with an empty JSON object; any other answer fails the test.
    void Post(test::TestClient& client, const TaskRecord& task) {
        auto reply = client.Post("/v1/tasks", TaskBody(task));
        ASSERT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(Parse(reply.body), Json::Value(Json::objectValue));
    }
};

// Sets nearly every task field, with nested assign items, reminders and tags, and checks that a
// full pull reads each back.
TEST_P(SyncTest, aPostedTaskComesBackWhole) {
    auto alice = Alice();
    TaskRecord t = SimpleTask("AAECAwQFBgcICQoLDA0ODw==", "Write report");
    t.sNotes = "for Monday\nwith charts";
    t.sContext = "@office";
    t.sProject = "Work";
    t.sAttribute = "plan";
    t.sForwordedBy = "boss@example.com";
    t.bAllDay = 0;
    t.nPriority = 2;
    t.tStartAt = 1700100000;
    t.tEndAt = 1700200000;
    t.tHidden = 1700050000;
    t.nCycle = 1;
    t.sMode = "weekly";
    t.sDay = "1,3,5";
    t.tEndsOn = 1710000000;
    t.sAssignmentAttribute = "assigned";
    t.sAssignmentAutocomplete = "1";
    // vAssignItems and vReminders hold pointers, so item, popup and mail must stay alive until
    // TaskBody has written t in the Post below.
    AssignItem item{"carol@example.com", "accepted", t.sId, ""};
    t.vAssignItems = {&item};
    ReminderRecord popup{"popup", "absolute", 1700090000, 1, t.sId, ""};
    ReminderRecord mail{"email", "-1d", 1700010000, 0, t.sId, ""};
    t.vReminders = {&popup, &mail};
    t.vTags = {"urgent", "q4"};
    Post(*alice, t);

    // The account holds only this task, so the map's single entry is it.
    auto tasks = Tasks(Pull(*alice));
    ASSERT_EQ(tasks.size(), 1u);
    const WireTask& got = tasks.begin()->second;
    const TaskRecord& g = got.task;
    EXPECT_EQ(g.sId, t.sId);
    EXPECT_EQ(g.sRepeatNo, "");
    EXPECT_EQ(g.sTitle, t.sTitle);
    EXPECT_EQ(g.sNotes, t.sNotes);
    EXPECT_EQ(g.sContext, "@office");
    EXPECT_EQ(g.sProject, "Work");
    EXPECT_EQ(g.sAttribute, "plan");
    // Written "forworded_by", read back as "forwarded_by".
    EXPECT_EQ(g.sForwordedBy, "boss@example.com");
    EXPECT_EQ(g.bAllDay, 0);
    EXPECT_EQ(g.nPriority, 2);
    EXPECT_EQ(g.tStartAt, t.tStartAt);
    EXPECT_EQ(g.tEndAt, t.tEndAt);
    EXPECT_EQ(g.tCreated, t.tCreated);
    EXPECT_EQ(g.tUpdated, t.tUpdated);
    EXPECT_EQ(g.tHidden, t.tHidden);
    EXPECT_EQ(g.tCompleted, 0);
    EXPECT_EQ(g.sMode, "weekly");
    EXPECT_EQ(g.sDay, "1,3,5");
    EXPECT_EQ(g.nCycle, 1);
    EXPECT_EQ(g.tEndsOn, t.tEndsOn);
    EXPECT_EQ(g.sAssignmentAttribute, "assigned");
    ASSERT_EQ(g.vAssignItems.size(), 1u);
    EXPECT_EQ(g.vAssignItems[0]->sContact, "carol@example.com");
    ASSERT_EQ(g.vReminders.size(), 2u);
    // Written "send", read back as "sent".
    EXPECT_EQ(g.vReminders[0]->bSent, 1);
    EXPECT_EQ(g.vReminders[0]->tTime, 1700090000);
    EXPECT_EQ(g.vReminders[1]->sView, "-1d");
    EXPECT_EQ(g.vTags, (std::vector<std::string>{"urgent", "q4"}));
}

TEST_P(SyncTest, namesATaskUsesAreCreatedForTheAccount) {
    auto alice = Alice();
    TaskRecord t = SimpleTask("t1", "Plan trip");
    t.sProject = "Holidays";
    t.sContext = "@home";
    // "travel" is posted twice but the tags collection lists it once, as family and travel after
    // sorting.
    t.vTags = {"travel", "family", "travel"};
    AssignItem item{"dave@example.com", "open", "t1", ""};
    t.vAssignItems = {&item};
    t.sAssignmentAttribute = "assigned";
    Post(*alice, t);
    Post(*alice, SimpleTask("t2", "No names"));

    Json::Value answer = Pull(*alice);
    EXPECT_EQ(Names(answer, "projects"), std::vector<std::string>{"Holidays"});
    EXPECT_EQ(Names(answer, "contexts"), std::vector<std::string>{"@home"});
    EXPECT_EQ(Names(answer, "tags"), (std::vector<std::string>{"family", "travel"}));
    EXPECT_EQ(Names(answer, "contacts"), std::vector<std::string>{"dave@example.com"});
    ProjectRecord project = ReadProject(SyncEntries(answer, "projects")[0]);
    // The project's creation time is kStart, the server clock, not the task's 1690000000, so names
    // made from a task are stamped by the service.
    EXPECT_EQ(project.tCreated, kStart);
    EXPECT_EQ(project.tDeleted, 0);
    // The answer names the position "pos".
    EXPECT_TRUE(SyncEntries(answer, "projects")[0].isMember("pos"));
    EXPECT_TRUE(SyncEntries(answer, "tags")[0].isMember("rank"));
}

TEST_P(SyncTest, postedProjectsAndContextsAreStoredByName) {
    auto alice = Alice();
    ASSERT_EQ(
        alice->Post("/v1/projects", ProjectToJson({"Garden", 0, 1690000000, 0, 4, ""})).status,
        200);
    // The same name posted again leaves one project, which carries the second post's completion
    // time and position 5.
    ASSERT_EQ(
        alice->Post("/v1/projects", ProjectToJson({"Garden", 1699000000, 1690000000, 0, 5, ""}))
            .status,
        200);
    ASSERT_EQ(alice->Post("/v1/contexts", ContextToJson({"@phone", 1690000000, 0, 3, ""})).status,
              200);
    Json::Value answer = Pull(*alice);
    ASSERT_EQ(SyncEntries(answer, "projects").size(), 1u);
    ProjectRecord p = ReadProject(SyncEntries(answer, "projects")[0]);
    EXPECT_EQ(p.sName, "Garden");
    EXPECT_EQ(p.tCompleted, 1699000000);
    EXPECT_EQ(p.nPosition, 5);
    ContextRecord c = ReadContext(SyncEntries(answer, "contexts")[0]);
    EXPECT_EQ(c.sName, "@phone");
    EXPECT_EQ(c.nPosition, 3);
}

TEST_P(SyncTest, updatedAfterGivesOnlyLaterChangesWhateverTheZoneOfItsText) {
    auto alice = Alice();
    Post(*alice, SimpleTask("early", "Early"));
    // Advancing before the pull makes server_time kStart + 10, after the early post at kStart.
    m_clock.Advance(10);
    Json::Value first = Pull(*alice);
    EXPECT_EQ(ParseWireTime(first["server_time"]), kStart + 10);
    EXPECT_EQ(Tasks(first).size(), 1u);

    // The late post happens at kStart + 60, fifty seconds after the mark.
    m_clock.Advance(50);
    Post(*alice, SimpleTask("late", "Late"));

    // The mark as the service wrote it, and the same moment written in other
    // zones, half-hour ones included.
    const std::vector<std::string> sameMoment = {
        first["server_time"].asString(), "2023-11-15 03:43:30 +0530", "2023-11-14 18:13:30 -0400",
        "2023-11-15 06:13:30 +0800"};
    // Each text is the same instant: for example 03:43:30 +0530 minus five and a half hours is
    // 22:13:30 UTC, which is kStart + 10.
    for (const std::string& mark : sameMoment) {
        SCOPED_TRACE(mark);
        auto tasks =
            Tasks(Pull(*alice, "?updated_after=" + httplib::detail::encode_query_param(mark)));
        EXPECT_EQ(tasks.size(), 1u);
        EXPECT_EQ(tasks.count("late/"), 1u);
    }
    // Written as the client writes its query: blanks as "+", the zone's sign escaped.
    EXPECT_EQ(Tasks(Pull(*alice, "?updated_after=2023-11-14+18%3A13%3A30+-0400")).count("late/"),
              1u);
    // A mark after the change gives nothing; one before it gives both.
    EXPECT_TRUE(Tasks(Pull(*alice, "?updated_after=2023-11-14+22%3A14%3A21+%2B0000")).empty());
    // 22:13:19 UTC is kStart - 1, before the early post at kStart, so both tasks return; the mark
    // above, 22:14:21, is kStart + 61, after the late post at kStart + 60, so none does.
    EXPECT_EQ(Tasks(Pull(*alice, "?updated_after=2023-11-14+22%3A13%3A19+%2B0000")).size(), 2u);
    // No value means everything.
    EXPECT_EQ(Tasks(Pull(*alice, "?updated_after=")).size(), 2u);
}

TEST_P(SyncTest, aLargeAnswerTravelsCompressedWhenTheClientAsks) {
    auto alice = Alice();
    // Fifty tasks make the body large enough for the quarter-size check below.
    for (int i = 0; i < 50; ++i)
        Post(*alice, SimpleTask("t" + std::to_string(i), "Task number " + std::to_string(i)));
    std::string plain = alice->Get("/v1/sync_many").body;
    // With decompression off the client keeps the gzip bytes, so the size check measures the
    // compressed body; it also stays off for the identity request.
    alice->Raw().set_decompress(false);
    auto packed = alice->Get("/v1/sync_many", {{"Accept-Encoding", "gzip"}});
    ASSERT_EQ(packed.status, 200);
    EXPECT_EQ(packed.Header("Content-Encoding"), "gzip");
    EXPECT_LT(packed.body.size(), plain.size() / 4);
    // Asking for identity must give an unencoded body of exactly the plain size.
    auto identity = alice->Get("/v1/sync_many", {{"Accept-Encoding", "identity"}});
    EXPECT_EQ(identity.Header("Content-Encoding"), "");
    EXPECT_EQ(identity.body.size(), plain.size());
}

TEST_P(SyncTest, aMarkThatIsNoTimeIsRefused) {
    auto alice = Alice();
    // A word, month 13, and one second before the Unix epoch must each be refused with an error
    // that names the parameter.
    for (const char* query :
         {"?updated_after=yesterday", "?updated_after=2023-13-01+00%3A00%3A00+%2B0000",
          "?updated_after=1969-12-31+23%3A59%3A59+%2B0000"}) {
        SCOPED_TRACE(query);
        auto reply = alice->Get(std::string("/v1/sync_many") + query);
        EXPECT_EQ(reply.status, 400);
        EXPECT_NE(Parse(reply.body)["error"].asString().find("updated_after"), std::string::npos);
    }
}

TEST_P(SyncTest, changesOfOneDeviceReachTheOtherDevicesOfTheAccount) {
    auto laptop = Alice();
    // The desktop logs in with the account's email address instead of its name and still reaches
    // alice's data.
    auto desktop = Client("alice@example.com", "alice-password");

    TaskRecord t = SimpleTask("shared", "Shared task");
    t.vTags = {"home"};
    Post(*laptop, t);
    Json::Value desktopFirst = Pull(*desktop);
    ASSERT_EQ(Tasks(desktopFirst).count("shared/"), 1u);
    // This pull's server_time is the laptop's mark for the incremental pull after the desktop's
    // edit.
    Json::Value laptopFirst = Pull(*laptop);

    // The desktop edits it: new title, no tag any more.
    m_clock.Advance(5);
    t.sTitle = "Shared task, edited";
    t.vTags.clear();
    Post(*desktop, t);
    // Only changes after laptopFirst's server_time are asked for; the edit is among them because
    // the clock moved five seconds past that mark before the post.
    auto onLaptop = Tasks(Pull(*laptop, UpdatedAfter(laptopFirst)));
    ASSERT_EQ(onLaptop.count("shared/"), 1u);
    EXPECT_EQ(onLaptop["shared/"].task.sTitle, "Shared task, edited");
    // An empty list is sent as [], which takes the tags away; a missing one
    // would leave them.
    EXPECT_TRUE(onLaptop["shared/"].bTags);
    EXPECT_TRUE(onLaptop["shared/"].task.vTags.empty());
    EXPECT_TRUE(onLaptop["shared/"].bRepeater);
    EXPECT_TRUE(onLaptop["shared/"].bReminders);

    // The laptop deletes it; the deletion travels to the desktop.
    Json::Value desktopSecond = Pull(*desktop);
    m_clock.Advance(5);
    // Deletion is a post with tDeleted set, here to kStart + 10, the clock after both five-second
    // steps.
    t.tDeleted = kStart + 10;
    Post(*laptop, t);
    auto onDesktop = Tasks(Pull(*desktop, UpdatedAfter(desktopSecond)));
    ASSERT_EQ(onDesktop.count("shared/"), 1u);
    EXPECT_EQ(onDesktop["shared/"].task.tDeleted, kStart + 10);
    // A full pull still holds it, deleted, for a device that was away.
    EXPECT_EQ(Tasks(Pull(*Client("alice", "alice-password")))["shared/"].task.tDeleted,
              kStart + 10);
}

TEST_P(SyncTest, occurrencesOfARepeatingTaskAreTasksOfTheirOwn) {
    auto alice = Alice();
    TaskRecord series = SimpleTask("series", "Water plants");
    series.sMode = "daily";
    series.nCycle = 2;
    Post(*alice, series);
    TaskRecord occurrence = series;
    // A repeat number makes the same id a separate task; completing it leaves the series'
    // tCompleted at 0.
    occurrence.sRepeatNo = "20231115";
    occurrence.tCompleted = kStart;
    Post(*alice, occurrence);
    Post(*alice, occurrence);  // posted twice: still one task

    auto tasks = Tasks(Pull(*alice));
    // Two tasks: the series and one occurrence, the repeated post having replaced rather than
    // added.
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks["series/"].task.tCompleted, 0);
    EXPECT_EQ(tasks["series/20231115"].task.tCompleted, kStart);
}

TEST_P(SyncTest, accountsNeverSeeEachOthersData) {
    auto alice = Alice();
    auto bob = Bob();
    TaskRecord a = SimpleTask("same-id", "Alice's secret");
    a.sProject = "Alice's project";
    a.vTags = {"alice-tag"};
    Post(*alice, a);
    ASSERT_EQ(alice->Post("/v1/contexts", ContextToJson({"@alice", 0, 0, 0, ""})).status, 200);
    // Same id as alice's task: ids belong to an account, so this makes a new task for bob.
    TaskRecord b = SimpleTask("same-id", "Bob's task");
    Post(*bob, b);

    Json::Value bobs = Pull(*bob);
    auto bobTasks = Tasks(bobs);
    ASSERT_EQ(bobTasks.size(), 1u);
    EXPECT_EQ(bobTasks["same-id/"].task.sTitle, "Bob's task");
    // None of alice's project, context or tag names appear in any of bob's collections.
    for (const char* collection : {"projects", "contexts", "tags", "contacts"})
        EXPECT_TRUE(Names(bobs, collection).empty()) << collection;
    // Bob's post of the same id did not touch Alice's task.
    EXPECT_EQ(Tasks(Pull(*alice))["same-id/"].task.sTitle, "Alice's secret");
}

// Runs every SyncTest once for each backend from StorageBackends, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, SyncTest, ::testing::ValuesIn(test::StorageBackends()),
                         BackendName);

}  // namespace
}  // namespace wexo::server
