// What the service does with the bodies it is posted: bad ones are refused
// with 400 and a reason, oversized ones with 413, and nothing of them is kept.
#include "api_fixture.h"

namespace wexo::server {
namespace {

struct BadBody {
    const char* path;
    std::string body;
    const char* reason;  // part of the "error" text
};

std::string Nested(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

const std::vector<BadBody>& BadBodies() {
    static const std::vector<BadBody> cases = {
        {"/v1/tasks", "", "not JSON"},
        {"/v1/tasks", "{\"id\": \"a\", \"repeat_no\": null", "not JSON"},
        {"/v1/tasks", "[1, 2]", "not a JSON object"},
        {"/v1/tasks", Nested(20000), "not JSON"},
        {"/v1/tasks", "{}", "\"id\" is missing"},
        {"/v1/tasks", R"({"id": null, "repeat_no": null})", "\"id\" must not be null"},
        {"/v1/tasks", R"({"id": "", "repeat_no": null})", "\"id\" must not be empty"},
        {"/v1/tasks", R"({"id": 5, "repeat_no": null})", "\"id\" must be a text"},
        {"/v1/tasks", R"({"id": "a"})", "\"repeat_no\" is missing"},
        {"/v1/tasks", R"({"id": "a", "repeat_no": 20240101})", "\"repeat_no\" must be a text"},
        {"/v1/tasks", R"({"id": "a", "repeat_no": null, "title": 5})", "\"title\" must be a text"},
        {"/v1/tasks", R"({"id": "a", "repeat_no": null, "title": {"x": 1}})",
         "\"title\" must be a text"},
        {"/v1/tasks", R"({"id": "a", "repeat_no": null, "title": "a\u0000b"})", "NUL"},
        {"/v1/tasks", R"({"id": "a", "repeat_no": null, "priority": "high"})",
         "\"priority\" must be a 32-bit integer"},
        {"/v1/tasks", R"({"id": "a", "repeat_no": null, "priority": 12884901888})",
         "\"priority\" must be a 32-bit integer"},
        {"/v1/tasks", R"({"id": "a", "repeat_no": null, "priority": 1.5})",
         "\"priority\" must be a 32-bit integer"},
        {"/v1/tasks", R"({"id": "a", "repeat_no": null, "all_day": "yes"})",
         "\"all_day\" must be 0, 1, true or false"},
        {"/v1/tasks", R"({"id": "a", "repeat_no": null, "start_at": 1700000000})",
         "\"start_at\" must be a time text or null"},
        {"/v1/tasks", R"({"id": "a", "repeat_no": null, "completed": "yesterday"})",
         "\"completed\" is not a time"},
        {"/v1/tasks", R"({"id": "a", "repeat_no": null, "created": "1969-12-31 23:59:59 +0000"})",
         "\"created\" is not a time"},
        {"/v1/tasks", R"({"id": "a", "repeat_no": null, "repeater": []})",
         "\"repeater\" must be an object or null"},
        {"/v1/tasks", R"({"id": "a", "repeat_no": null, "repeater": {"cycle": "2"}})",
         "\"cycle\" must be a 32-bit integer"},
        {"/v1/tasks", R"({"id": "a", "repeat_no": null, "repeater": {"ends_on": true}})",
         "\"ends_on\" must be a time text"},
        {"/v1/tasks", R"({"id": "a", "repeat_no": null, "assignment": "x"})",
         "\"assignment\" must be an object or null"},
        {"/v1/tasks", R"({"id": "a", "repeat_no": null, "assignment": {"items": [1]}})",
         "assignment item must be an object"},
        {"/v1/tasks",
         R"({"id": "a", "repeat_no": null, "assignment": {"items": [{"contact": 1}]}})",
         "\"contact\" must be a text"},
        {"/v1/tasks", R"({"id": "a", "repeat_no": null, "reminders": {}})",
         "\"reminders\" must be an array or null"},
        {"/v1/tasks", R"({"id": "a", "repeat_no": null, "reminders": [5]})",
         "a reminder must be an object"},
        {"/v1/tasks", R"({"id": "a", "repeat_no": null, "reminders": [{"time": "soon"}]})",
         "\"time\" is not a time"},
        {"/v1/tasks", R"({"id": "a", "repeat_no": null, "reminders": [{"send": "no"}]})",
         "\"send\" must be 0, 1, true or false"},
        {"/v1/tasks", R"({"id": "a", "repeat_no": null, "tags": "urgent"})",
         "\"tags\" must be an array or null"},
        {"/v1/tasks", R"({"id": "a", "repeat_no": null, "tags": [1]})", "every tag must be a text"},
        {"/v1/tasks", R"({"id": "a", "repeat_no": null, "tags": [""]})",
         "every tag must be a text that is not empty"},
        {"/v1/tasks", "{\"id\": \"a\xff\", \"repeat_no\": null}", "\"id\" is not valid UTF-8"},
        {"/v1/projects", "", "not JSON"},
        {"/v1/projects", "{}", "\"name\" is missing"},
        {"/v1/projects", R"({"name": ""})", "\"name\" must not be empty"},
        {"/v1/projects", R"({"name": 7})", "\"name\" must be a text"},
        {"/v1/projects", R"({"name": "Home", "position": "1"})",
         "\"position\" must be a 32-bit integer"},
        {"/v1/projects", R"({"name": "Home", "completed": 5})",
         "\"completed\" must be a time text or null"},
        {"/v1/contexts", "", "not JSON"},
        {"/v1/contexts", R"({"name": null})", "\"name\" must not be null"},
        {"/v1/contexts", R"({"name": "@desk", "deleted": "never"})", "\"deleted\" is not a time"},
        {"/v1/contexts", R"({"name": "@desk", "created": []})",
         "\"created\" must be a time text or null"},
    };
    return cases;
}

class BodiesTest : public ApiTest {
protected:
    void Configure(test::TestServer& server) override { server.http.nMaxBodyBytes = 64 * 1024; }

    // Everything the account has, as the sync answer's collections.
    Json::Value Everything(test::TestClient& client) {
        auto reply = client.Get("/v1/sync_many");
        EXPECT_EQ(reply.status, 200);
        return Parse(reply.body)["resources"];
    }
};

TEST_P(BodiesTest, badBodiesAreRefusedWithTheirReasonAndNothingIsStored) {
    auto alice = Alice();
    for (const BadBody& bad : BadBodies()) {
        SCOPED_TRACE(std::string(bad.path) + " " + bad.body.substr(0, 80));
        auto reply = alice->Post(bad.path, bad.body);
        EXPECT_EQ(reply.status, 400);
        EXPECT_NE(Parse(reply.body)["error"].asString().find(bad.reason), std::string::npos)
            << reply.body;
    }
    Json::Value all = Everything(*alice);
    for (const char* collection : {"projects", "contexts", "tags", "contacts", "tasks"})
        EXPECT_EQ(all[collection]["entries"].size(), 0u) << collection;
}

TEST_P(BodiesTest, unknownMembersAreIgnoredAndNotSentBack) {
    auto alice = Alice();
    auto reply = alice->Post("/v1/tasks", R"({"id": "t1", "repeat_no": null, "title": "Call Bob",
        "all_day": true, "start_at": null, "colour": "red", "reminders": null, "tags": null,
        "repeater": {"mode": "daily", "cycle": 1, "moon": "full"}})");
    ASSERT_EQ(reply.status, 200) << reply.body;
    Json::Value task = Everything(*alice)["tasks"]["entries"][0];
    EXPECT_EQ(task["title"].asString(), "Call Bob");
    EXPECT_EQ(task["all_day"].asInt(), 1);
    EXPECT_EQ(task["repeater"]["mode"].asString(), "daily");
    EXPECT_FALSE(task.isMember("colour"));
    EXPECT_FALSE(task["repeater"].isMember("moon"));
}

TEST_P(BodiesTest, invalidUtf8InTextsIsReplacedNotStored) {
    auto alice = Alice();
    std::string body =
        "{\"id\": \"t1\", \"repeat_no\": null, \"title\": \"caf\xe9 au lait\", "
        "\"context\": \"in\xffhere\", \"tags\": [\"t\xc3\"]}";
    ASSERT_EQ(alice->Post("/v1/tasks", body).status, 200);
    Json::Value all = Everything(*alice);
    Json::Value task = all["tasks"]["entries"][0];
    EXPECT_EQ(task["title"].asString(), "caf\xef\xbf\xbd au lait");
    EXPECT_EQ(task["context"].asString(), "in\xef\xbf\xbdhere");
    EXPECT_EQ(task["tags"][0].asString(), "t\xef\xbf\xbd");
    EXPECT_EQ(all["tags"]["entries"][0]["name"].asString(), "t\xef\xbf\xbd");
}

TEST_P(BodiesTest, bodiesAboveTheLimitAreRefusedWith413) {
    auto alice = Alice();
    TaskRecord task = SimpleTask("big", "Big notes");
    task.sNotes.assign(60 * 1024, 'n');
    auto fits = alice->Post("/v1/tasks", TaskBody(task));
    EXPECT_EQ(fits.status, 200) << fits.body;
    task.sNotes.assign(80 * 1024, 'n');
    EXPECT_EQ(alice->Post("/v1/tasks", TaskBody(task)).status, 413);

    // Sent in chunks, without a length up front.
    std::string body = TaskBody(task);
    auto chunked = alice->Raw().Post(
        "/v1/tasks",
        [&body](std::size_t offset, httplib::DataSink& sink) {
            if (offset < body.size()) {
                sink.write(body.data() + offset, std::min<std::size_t>(4096, body.size() - offset));
            } else {
                sink.done();
            }
            return true;
        },
        "application/json");
    ASSERT_TRUE(chunked);
    EXPECT_EQ(chunked->status, 413);

    // The connection is usable again, and only the first task was kept.
    auto all = Client("alice", "alice-password")->Get("/v1/sync_many");
    ASSERT_EQ(all.status, 200);
    Json::Value tasks = Parse(all.body)["resources"]["tasks"]["entries"];
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0]["notes"].asString().size(), 60u * 1024);
}

TEST_P(BodiesTest, unknownPathsAndMethodsAreNotFound) {
    auto alice = Alice();
    EXPECT_EQ(alice->Get("/v1/nothing").status, 404);
    EXPECT_EQ(alice->Get("/v1/tasks").status, 404);
    EXPECT_EQ(alice->Post("/v1/sync_many", "{}").status, 404);
    EXPECT_EQ(Parse(alice->Get("/v1/nothing").body)["error"].asString(), "not found");
}

INSTANTIATE_TEST_SUITE_P(Backends, BodiesTest, ::testing::ValuesIn(test::StorageBackends()),
                         BackendName);

}  // namespace
}  // namespace wexo::server
