// The conditional task push: a device that says which revision of a task
// its changes started from is refused (409, with the held task) when the
// service holds another; a device that does not say keeps the documented
// behaviour. Run on every storage backend.
#include <thread>

#include "api_fixture.h"
#include "wire/record_readers.h"
#include "wire/revisions.h"

namespace wexo::server {
namespace {

class ConditionalPushTest : public ApiTest {
protected:
    static httplib::Headers OnBase(std::int64_t revision) {
        return {{kBaseRevisionHeader, std::to_string(revision)}};
    }

    test::TestClient::Reply PostOnBase(test::TestClient& client, const TaskRecord& task,
                                       std::int64_t revision) {
        return client.Post("/v1/tasks", TaskBody(task), "application/json", OnBase(revision));
    }

    // The task entries of a full pull, by id, and their revisions.
    std::map<std::string, std::int64_t> Revisions(test::TestClient& client, bool ask) {
        auto reply = client.Get(
            "/v1/sync_many", ask ? httplib::Headers{{kRevisionsHeader, "1"}} : httplib::Headers{});
        EXPECT_EQ(reply.status, 200) << reply.body;
        const Json::Value answer = Parse(reply.body);
        std::map<std::string, std::int64_t> revisions;
        for (const Json::Value& entry : SyncEntries(answer, "tasks")) {
            EXPECT_EQ(entry.isMember("revision"), ask);
            revisions[ReadText(entry, "id")] = ReadRevision(entry);
        }
        return revisions;
    }
};

TEST_P(ConditionalPushTest, storesAPushOnTheHeldRevisionAndRefusesOneOnAnother) {
    auto alice = Alice();
    TaskRecord t = SimpleTask("AAECAwQFBgcICQoLDA0ODw==", "first");
    t.vTags = {"home"};

    // A new task is stored whatever base the device names.
    auto created = PostOnBase(*alice, t, 0);
    ASSERT_EQ(created.status, 200) << created.body;
    EXPECT_EQ(Parse(created.body)["revision"].asInt64(), 1);

    t.sTitle = "second";
    auto updated = PostOnBase(*alice, t, 1);
    ASSERT_EQ(updated.status, 200) << updated.body;
    EXPECT_EQ(Parse(updated.body)["revision"].asInt64(), 2);

    // Revisions are per account: the same id is a new task of another one.
    EXPECT_EQ(PostOnBase(*Bob(), t, 0).status, 200);

    // Another device still on revision 1 (or on none, or on one it never
    // got) is refused with the held task, and nothing changes.
    for (std::int64_t stale : {0, 1, 7}) {
        SCOPED_TRACE(stale);
        TaskRecord other = t;
        other.sTitle = "from a stale copy";
        other.sNotes = "notes of the stale copy";
        auto conflict = PostOnBase(*alice, other, stale);
        ASSERT_EQ(conflict.status, 409) << conflict.body;
        const Json::Value held = Parse(conflict.body);
        EXPECT_EQ(ReadRevision(held), 2);
        const WireTask current = ReadTaskEntry(held);
        EXPECT_EQ(current.task.sTitle, "second");
        EXPECT_EQ(current.task.vTags, std::vector<std::string>{"home"});
        EXPECT_TRUE(current.bReminders && current.bTags && current.bRepeater);
    }
    EXPECT_EQ(Revisions(*alice, true), (std::map<std::string, std::int64_t>{{t.sId, 2}}));
}

// Clients of the documented protocol send no base: their posts are stored
// as before, raise the revision all the same, and their answers carry
// nothing new.
TEST_P(ConditionalPushTest, answersClientsThatSendNoBaseAsBefore) {
    auto alice = Alice();
    TaskRecord t = SimpleTask("AAECAwQFBgcICQoLDA0ODw==", "documented");
    for (int i = 0; i < 2; ++i) {
        auto reply = alice->Post("/v1/tasks", TaskBody(t));
        ASSERT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(Parse(reply.body), Json::Value(Json::objectValue));
    }
    EXPECT_EQ(Revisions(*alice, false), (std::map<std::string, std::int64_t>{{t.sId, 0}}));
    EXPECT_EQ(Revisions(*alice, true), (std::map<std::string, std::int64_t>{{t.sId, 2}}));
    // A device that merged against revision 2 is taken.
    EXPECT_EQ(PostOnBase(*alice, t, 2).status, 200);
    EXPECT_EQ(PostOnBase(*alice, t, 2).status, 409);
}

TEST_P(ConditionalPushTest, refusesABaseThatIsNoRevision) {
    auto alice = Alice();
    const TaskRecord t = SimpleTask("AAECAwQFBgcICQoLDA0ODw==", "x");
    for (const char* text : {"-1", "1.5", "2x", "0x1", "99999999999999999999"}) {
        SCOPED_TRACE(text);
        auto reply = alice->Post("/v1/tasks", TaskBody(t), "application/json",
                                 {{kBaseRevisionHeader, text}});
        EXPECT_EQ(reply.status, 400) << reply.body;
    }
    EXPECT_TRUE(Revisions(*alice, true).empty());
}

// Two devices post on the same base at once: exactly one is stored.
TEST_P(ConditionalPushTest, storesOneOfTwoPostsOnTheSameBase) {
    TaskRecord t = SimpleTask("AAECAwQFBgcICQoLDA0ODw==", "base");
    ASSERT_EQ(PostOnBase(*Alice(), t, 0).status, 200);
    constexpr int kDevices = 4;
    std::vector<int> statuses(kDevices);
    std::vector<std::thread> devices;
    for (int i = 0; i < kDevices; ++i) {
        devices.emplace_back([&, i] {
            TaskRecord mine = t;
            mine.sTitle = "device " + std::to_string(i);
            auto client = Alice();
            statuses[i] = PostOnBase(*client, mine, 1).status;
        });
    }
    for (std::thread& d : devices) d.join();
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 1);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 409), kDevices - 1);
    EXPECT_EQ(Revisions(*Alice(), true).at(t.sId), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, ConditionalPushTest,
                         ::testing::ValuesIn(test::StorageBackends()), BackendName);

}  // namespace
}  // namespace wexo::server
