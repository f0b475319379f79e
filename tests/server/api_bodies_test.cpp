// What the service does with the bodies it is posted: bad ones are refused
// with 400 and a reason, oversized ones with 413, and nothing of them is kept.
#include <brotli/encode.h>
#include <zlib.h>

#include "api_fixture.h"
#include "store/record_limits.h"
#include "wire/wire_time.h"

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

// A task body with `members` added to its key members.
std::string TaskWith(const std::string& members) {
    return R"({"id": "a", "repeat_no": null, )" + members + "}";
}

std::string Repeated(const std::string& item, int times) {
    std::string list;
    for (int i = 0; i < times; ++i) list += (i ? ", " : "") + item;
    return "[" + list + "]";
}

std::string Tags(int count) {
    std::string list;
    for (int i = 0; i < count; ++i) list += (i ? ", \"t" : "\"t") + std::to_string(i) + "\"";
    return "[" + list + "]";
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
        // Values a device would lose or hide.
        {"/v1/tasks", TaskWith(R"("end_at": "9999-12-31 23:59:59 -1200")"),
         "\"end_at\" must lie between"},
        {"/v1/tasks", TaskWith(R"("start_at": "1970-01-01 00:30:00 +0100")"),
         "\"start_at\" must lie between"},
        {"/v1/tasks",
         TaskWith(R"("repeater": {"mode": "daily", "ends_on": "9999-12-31 12:00:00 +0000"})"),
         "\"ends_on\" must lie between"},
        {"/v1/tasks",
         TaskWith(R"("reminders": [{"mode": "popup", "time": "1970-01-01 05:00:00 +0000"}])"),
         "a reminder's \"time\" must lie between"},
        {"/v1/tasks", TaskWith(R"("attribute": "<script>")"), "\"attribute\" must be inbox"},
        {"/v1/tasks", TaskWith(R"("attribute": "Inbox")"), "\"attribute\" must be inbox"},
        {"/v1/tasks", TaskWith(R"("priority": -5)"), "\"priority\" must be from -1 to 9"},
        {"/v1/tasks", TaskWith(R"("priority": 1000)"), "\"priority\" must be from -1 to 9"},
        {"/v1/tasks", TaskWith(R"("reminders": )" + Repeated(R"({"mode": "popup"})", 6)),
         "at most 5 reminders"},
        {"/v1/tasks", TaskWith(R"("reminders": )" + Repeated(R"({"mode": "email"})", 1000)),
         "at most 5 reminders"},
        {"/v1/tasks", TaskWith(R"("tags": )" + Tags(101)), "at most 100 tags"},
        {"/v1/tasks", R"({"id": "a", "repeat_no": "tomorrow"})",
         "\"repeat_no\" must be empty or a date"},
        {"/v1/tasks", R"({"id": "a", "repeat_no": "20241301"})",
         "\"repeat_no\" must be empty or a date"},
        {"/v1/tasks", R"({"id": "a", "repeat_no": "20230229"})",
         "\"repeat_no\" must be empty or a date"},
        {"/v1/tasks", R"({"id": "a", "repeat_no": "2024011"})",
         "\"repeat_no\" must be empty or a date"},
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

std::string Gzip(const std::string& text) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, text.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string Brotli(const std::string& text) {
    std::size_t size = BrotliEncoderMaxCompressedSize(text.size());
    std::string out(size, '\0');
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                          text.size(), reinterpret_cast<const uint8_t*>(text.data()), &size,
                          reinterpret_cast<uint8_t*>(out.data()));
    out.resize(size);
    return out;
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

TEST_P(BodiesTest, valuesAtTheEdgesOfWhatDevicesHoldAreKept) {
    auto alice = Alice();
    const std::vector<std::string> bodies = {
        TaskWith(R"("priority": -1, "attribute": "")"),
        R"({"id": "b", "repeat_no": "20240229", "priority": 9, "attribute": "plan"})",
        R"({"id": "c", "repeat_no": null, "attribute": "noplan",
            "start_at": "1970-01-01 12:00:00 -1200", "end_at": "9999-12-31 13:59:59 +1400"})",
        R"({"id": "d", "repeat_no": null, "attribute": "waiting", "reminders": )" +
            Repeated(R"({"mode": "popup", "time": "2024-01-01 09:00:00 +0800"})", 5) + "}",
        R"({"id": "e", "repeat_no": null, "attribute": "next", "tags": )" + Tags(100) + "}",
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body.substr(0, 80));
        auto reply = alice->Post("/v1/tasks", body);
        EXPECT_EQ(reply.status, 200) << reply.body;
    }
    Json::Value tasks = Everything(*alice)["tasks"]["entries"];
    ASSERT_EQ(tasks.size(), bodies.size());
    for (const Json::Value& task : tasks) {
        if (task["id"] == "c") {
            EXPECT_EQ(ParseWireTime(task["start_at"]), kEarliestTime);
            EXPECT_EQ(ParseWireTime(task["end_at"]), kLatestTime);
        }
        if (task["id"] == "d") EXPECT_EQ(task["reminders"].size(), 5u);
        if (task["id"] == "e") EXPECT_EQ(task["tags"].size(), 100u);
    }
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

struct Packed {
    const char* coding;
    std::string bytes;
    int status;
};

TEST_P(BodiesTest, compressedBodiesAreReadAndBadOnesRefusedForWhatTheyAre) {
    const std::string body = TaskBody(SimpleTask("packed", "Sent packed"));
    TaskRecord big = SimpleTask("bomb", "Small when packed");
    big.sNotes.assign(200 * 1024, 'n');
    const std::vector<Packed> cases = {
        {"gzip", Gzip(body), 200},
        {"br", Brotli(body), 200},
        {"br", "this is not brotli at all", 400},
        {"gzip", "nor is this gzip", 400},
        {"gzip", Gzip(body).substr(0, 20), 400},
        // 200 KiB of notes in a few hundred bytes: above the limit unpacked.
        {"gzip", Gzip(TaskBody(big)), 413},
        {"br", Brotli(TaskBody(big)), 413},
        {"compress", body, 415},
    };
    for (const Packed& c : cases) {
        SCOPED_TRACE(std::string(c.coding) + " " + std::to_string(c.status));
        auto reply = Alice()->Post("/v1/tasks", c.bytes, "application/json",
                                   {{"Content-Encoding", c.coding}});
        EXPECT_EQ(reply.status, c.status) << reply.body;
    }
    Json::Value tasks = Everything(*Alice())["tasks"]["entries"];
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0]["title"].asString(), "Sent packed");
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
