// Where one request ends and the next begins: a body is read whole or the
// connection ends, so nothing a client hides in a body is ever taken for a
// request; and what a head announces is judged before anything is read.
#include <chrono>

#include "api_fixture.h"
#include "base/base64.h"
#include "servertest/raw_tls.h"
#include "testsupport/temp_dir.h"

namespace wexo::server {
namespace {

using Clock = std::chrono::steady_clock;

// Builds one whole header line, CRLF included, so it can be joined straight into a raw request
// head; login and password are joined by a colon before Base64 encoding.
std::string Authorization(const std::string& login, const std::string& password) {
    return "Authorization: Basic " + Base64Encode(login + ":" + password) + "\r\n";
}

// A whole request of its own: a task post with alice's credentials.
std::string SmuggledPost() {
    const std::string body = R"({"id": "smuggled", "repeat_no": null, "title": "Hidden"})";
    // Content-Length is taken from the body string, so this post is framed correctly on its own.
    // If the server ever read it as a request, it would store a task with id "smuggled", and the
    // final check of the smuggling test would see it.
    return "POST /v1/tasks HTTP/1.1\r\nHost: localhost\r\n" +
           Authorization("alice", "alice-password") +
           "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// Wraps a body as one chunk followed by the zero-size last chunk, so the chunked carriers frame
// exactly the same bytes as the others.
std::string Chunked(const std::string& body) {
    char size[16];
    // Chunk sizes are written in hexadecimal: a 170-byte body gives the size line "aa".
    std::snprintf(size, sizeof size, "%zx", body.size());
    return std::string(size) + "\r\n" + body + "\r\n0\r\n\r\n";
}

// One way of carrying a body the server must refuse or answer without ever treating that body as
// the next request.
struct Carrier {
    const char* name;
    // The head that carries the smuggled request as its body; "%LEN%"
    // stands for that body's length.
    std::string head;
    int status;  // of the one answer the connection gives
    // When true, the body goes through Chunked and the head holds no "%LEN%" to replace.
    bool chunked = false;
};

// Each status here is one the test expects to end the connection after a single answer: 413 for a
// body on GET or HEAD, 401 for bad credentials, 404 for an unknown path, 503 from the fault file
// Configure writes, and 400 for framing the server does not accept.
std::vector<Carrier> Carriers() {
    const std::string alice = Authorization("alice", "alice-password");
    return {
        {"GET with a body",
         "GET /v1/settings HTTP/1.1\r\nHost: localhost\r\n" + alice +
             "Content-Length: %LEN%\r\n\r\n",
         413},
        {"HEAD with a body",
         "HEAD /v1/sync_many HTTP/1.1\r\nHost: localhost\r\n" + alice +
             "Content-Length: %LEN%\r\n\r\n",
         413},
        {"GET with a body in chunks",
         "GET /v1/settings HTTP/1.1\r\nHost: localhost\r\n" + alice +
             "Transfer-Encoding: chunked\r\n\r\n",
         413, true},
        {"a post without credentials",
         "POST /v1/contexts HTTP/1.1\r\nHost: localhost\r\nContent-Length: %LEN%\r\n\r\n", 401},
        {"a post with a wrong password",
         "POST /v1/contexts HTTP/1.1\r\nHost: localhost\r\n" +
             Authorization("alice", "wrong-password") + "Content-Length: %LEN%\r\n\r\n",
         401},
        {"a post to an unknown path",
         "POST /v1/nothing HTTP/1.1\r\nHost: localhost\r\n" + alice +
             "Content-Length: %LEN%\r\n\r\n",
         404},
        {"an injected fault",
         "POST /v1/projects HTTP/1.1\r\nHost: localhost\r\n" + alice +
             "Content-Length: %LEN%\r\n\r\n",
         503},
        {"a coding other than chunked",
         "POST /v1/contexts HTTP/1.1\r\nHost: localhost\r\n" + alice +
             "Transfer-Encoding: gzip\r\n\r\n",
         400},
        {"a length and chunks at once",
         "POST /v1/contexts HTTP/1.1\r\nHost: localhost\r\n" + alice +
             "Content-Length: %LEN%\r\nTransfer-Encoding: "
             "chunked\r\n\r\n",
         400},
    };
}

class FramingTest : public ApiTest {
protected:
    // Writes a fault rule making POST /v1/projects answer 503, which the "an injected fault"
    // carrier depends on. The file lives in m_faultsDir, which exists for as long as the fixture
    // does.
    void Configure(test::TestServer& server) override {
        m_faults = m_faultsDir.File("faults");
        test::WriteFile(m_faults, "POST /v1/projects status 503\n");
        server.http.sFaultsFile = m_faults;
    }

    // Reads alice's tasks through the ordinary client rather than a raw connection. It returns the
    // entries under resources.tasks, and the list is empty when nothing was stored.
    std::vector<Json::Value> Tasks() {
        auto all = Alice()->Get("/v1/sync_many");
        EXPECT_EQ(all.status, 200);
        const Json::Value answer = Parse(all.body);
        std::vector<Json::Value> tasks;
        for (const Json::Value& t : answer["resources"]["tasks"]["entries"]) tasks.push_back(t);
        return tasks;
    }

    test::TempDir m_faultsDir;
    std::string m_faults;
};

TEST_P(FramingTest, aRequestHiddenInABodyIsNeverTakenForOne) {
    for (const Carrier& carrier : Carriers()) {
        SCOPED_TRACE(carrier.name);
        const std::string smuggled = SmuggledPost();
        std::string head = carrier.head;
        // The number 5 is the length of "%LEN%". The chunked carriers have no placeholder, so find
        // gives npos and their head stays as written.
        std::size_t at = head.find("%LEN%");
        if (at != std::string::npos) head.replace(at, 5, std::to_string(smuggled.size()));
        test::RawTls connection;
        ASSERT_TRUE(connection.Open(m_server.Port()));
        // Head and body go out in one send, so the hidden request is already waiting on the socket
        // when the server answers the carrier.
        ASSERT_TRUE(connection.Send(head + (carrier.chunked ? Chunked(smuggled) : smuggled)));

        std::string received;
        // Collects everything the server sends until it closes, waiting at most 5000 ms; a server
        // that kept the connection open would fail here.
        EXPECT_TRUE(connection.ClosedWithin(5000, &received));
        EXPECT_EQ(test::AnswerStatus(received), carrier.status) << received;
        // One answer only: the hidden request got none.
        EXPECT_EQ(received.find("HTTP/1.1", 1), std::string::npos) << received;
    }
    // Checked once after every carrier has run: any carrier that let the hidden post through would
    // have left the "smuggled" task behind.
    EXPECT_TRUE(Tasks().empty());
}

// The second request starts right after the first body's last byte, in the same send, so the
// server finds where one ends only by reading exactly Content-Length bytes.
TEST_P(FramingTest, requestsSentTogetherAreEachAnsweredWhenTheirBodiesAreRead) {
    const std::string body = R"({"id": "first", "repeat_no": null, "title": "Together"})";
    test::RawTls connection;
    ASSERT_TRUE(connection.Open(m_server.Port()));
    ASSERT_TRUE(connection.Send("POST /v1/tasks HTTP/1.1\r\nHost: localhost\r\n" +
                                Authorization("alice", "alice-password") +
                                "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                                body + "GET /v1/settings HTTP/1.1\r\nHost: localhost\r\n" +
                                Authorization("alice", "alice-password") + "\r\n"));
    // Answers come in request order: this one is the post, the next is the GET.
    EXPECT_EQ(test::AnswerStatus(connection.ReadAnswer(5000)), 200);
    EXPECT_EQ(test::AnswerStatus(connection.ReadAnswer(5000)), 200);
    // Each call to Tasks makes a fresh request, so the size and the title are read from two
    // separate answers.
    ASSERT_EQ(Tasks().size(), 1u);
    EXPECT_EQ(Tasks()[0]["title"].asString(), "Together");
}

struct Announcement {
    const char* name;
    std::string head;
    int status;
};

TEST_P(FramingTest, whatAHeadAnnouncesIsJudgedAtOnce) {
    const std::string alice = Authorization("alice", "alice-password");
    const std::string post = "POST /v1/tasks HTTP/1.1\r\nHost: localhost\r\n";
    // Every head announces a body that is never sent. A length of 2000000 is above the limit
    // (413); a negative, 23-digit or repeated length is malformed (400); missing or wrong
    // credentials give 401 even with a 500000-byte body or Expect; a 20000-byte header gives 431;
    // a target that is not a path gives 400.
    const std::vector<Announcement> cases = {
        {"a body above the limit", post + alice + "Content-Length: 2000000\r\n\r\n", 413},
        {"a negative length", post + alice + "Content-Length: -1\r\n\r\n", 400},
        {"a length of 23 digits", post + alice + "Content-Length: 12345678901234567890123\r\n\r\n",
         400},
        {"two lengths", post + alice + "Content-Length: 12\r\nContent-Length: 13\r\n\r\n", 400},
        {"no credentials", post + "Content-Length: 500000\r\n\r\n", 401},
        {"a wrong password asking to continue",
         post + Authorization("alice", "wrong") +
             "Expect: 100-continue\r\nContent-Length: 500000\r\n\r\n",
         401},
        {"a head too large",
         "GET /v1/settings HTTP/1.1\r\nX-Big: " + std::string(20000, 'x') + "\r\n\r\n", 431},
        {"a target that is no path", "GET http://elsewhere.example/ HTTP/1.1\r\n\r\n", 400},
    };
    for (const Announcement& c : cases) {
        SCOPED_TRACE(c.name);
        test::RawTls connection;
        ASSERT_TRUE(connection.Open(m_server.Port()));
        // The clock starts before the send, so the limit below covers the server's whole time to
        // answer.
        const auto start = Clock::now();
        ASSERT_TRUE(connection.Send(c.head));
        // The body never comes: the answer does not wait for it.
        std::string answer = connection.ReadAnswer(1500);
        EXPECT_EQ(test::AnswerStatus(answer), c.status) << answer;
        // The body was never read, so the stream has no known end. The test requires every answer
        // to announce Connection: close, and it checks below that the server really closes.
        EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
        // No interim 100 is allowed, even for the head that sent Expect: the refusal replaces it.
        EXPECT_EQ(answer.find("100 Continue"), std::string::npos);
        // The same 1500 ms as the read, so an answer sent only after a wait for the body fails
        // here.
        EXPECT_LT(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(),
            1500);
        EXPECT_TRUE(connection.ClosedWithin(3000));
    }
    // None of the refused heads may have created a task.
    EXPECT_TRUE(Tasks().empty());
}

TEST_P(FramingTest, aClientThatAsksToContinueSendsItsBodyOnceTheCredentialsHold) {
    const std::string body = R"({"id": "continued", "repeat_no": null, "title": "After 100"})";
    test::RawTls connection;
    ASSERT_TRUE(connection.Open(m_server.Port()));
    ASSERT_TRUE(connection.Send(
        "POST /v1/tasks HTTP/1.1\r\nHost: localhost\r\n" +
        Authorization("alice", "alice-password") +
        "Expect: 100-continue\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n"));
    // The 100 interim answer arrives while the body has not yet been sent: credentials are judged
    // on the head alone.
    EXPECT_EQ(test::AnswerStatus(connection.ReadAnswer(3000)), 100);
    ASSERT_TRUE(connection.Send(body));
    // The final answer comes only after the body is sent, and the task is stored exactly once.
    EXPECT_EQ(test::AnswerStatus(connection.ReadAnswer(3000)), 200);
    ASSERT_EQ(Tasks().size(), 1u);
}

// The whole suite runs once for each storage backend test::StorageBackends lists, with names from
// BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, FramingTest, ::testing::ValuesIn(test::StorageBackends()),
                         BackendName);

}  // namespace
}  // namespace wexo::server
