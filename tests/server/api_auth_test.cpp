// Basic authentication on every API request, and the limits on failed logins.
#include "api_fixture.h"

namespace wexo::server {
namespace {

struct Endpoint {
    const char* method;
    const char* path;
};

const Endpoint kEndpoints[] = {
    {"GET", "/v1/settings"},  {"GET", "/v1/sync_many"}, {"POST", "/v1/projects"},
    {"POST", "/v1/contexts"}, {"POST", "/v1/tasks"},
};

std::string ValidBody(const std::string& path) {
    if (path == "/v1/projects")
        return ProjectToJson(ProjectRecord{"Home", 0, 1690000000, 0, 1, ""});
    if (path == "/v1/contexts") return ContextToJson(ContextRecord{"@desk", 1690000000, 0, 2, ""});
    TaskRecord t;
    t.sId = "AAAAAAAAAAAAAAAAAAAAAA==";
    t.sTitle = "Buy milk";
    return TaskToJson(t);
}

test::TestClient::Reply Call(test::TestClient& client, const Endpoint& e) {
    if (std::string(e.method) == "GET") return client.Get(e.path);
    return client.Post(e.path, ValidBody(e.path));
}

using AuthTest = ApiTest;

TEST_P(AuthTest, everyEndpointAnswersOnlyTheRightCredentials) {
    auto nobody = Client();
    auto wrongPassword = Client("alice", "bob-password");
    auto unknown = Client("carol", "alice-password");
    auto emptyPassword = Client("alice", "");
    auto alice = Alice();
    auto aliceByAddress = Client("ALICE@example.COM", "alice-password");
    for (const Endpoint& e : kEndpoints) {
        SCOPED_TRACE(std::string(e.method) + " " + e.path);
        auto reply = Call(*nobody, e);
        EXPECT_EQ(reply.status, 401);
        EXPECT_EQ(reply.Header("WWW-Authenticate").rfind("Basic realm=", 0), 0u);
        EXPECT_EQ(Call(*wrongPassword, e).status, 401);
        EXPECT_EQ(Call(*unknown, e).status, 401);
        EXPECT_EQ(Call(*emptyPassword, e).status, 401);
        EXPECT_EQ(Call(*alice, e).status, 200) << Call(*alice, e).body;
        EXPECT_EQ(Call(*aliceByAddress, e).status, 200);
    }
}

TEST_P(AuthTest, malformedAuthorizationHeadersAreRefused) {
    auto client = Client();
    for (const char* header : {"Basic", "Basic !!!!", "Bearer YWxpY2U6YWxpY2UtcGFzc3dvcmQ=",
                               "Basic YWxpY2U=",                 // "alice", no colon
                               "Basic OmFsaWNlLXBhc3N3b3Jk"}) {  // ":alice-password"
        SCOPED_TRACE(header);
        EXPECT_EQ(client->Get("/v1/settings", {{"Authorization", header}}).status, 401);
    }
    EXPECT_EQ(client->Get("/v1/settings", {{"Authorization", "basic YWxpY2U6YWxpY2UtcGFzc3dvcmQ="}})
                  .status,
              200);
}

TEST_P(AuthTest, aPasswordMayHoldColonsAndNonAsciiText) {
    ASSERT_TRUE(m_server.AddAccount("carol", "pa:ss wörd 密码"));
    EXPECT_EQ(Client("carol", "pa:ss wörd 密码")->Get("/v1/settings").status, 200);
    EXPECT_EQ(Client("carol", "pa:ss wörd")->Get("/v1/settings").status, 401);
}

TEST_P(AuthTest, settingsAnswerDescribesTheAccount) {
    auto reply = Alice()->Get("/v1/settings");
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.Header("Content-Type"), "application/json");
    Json::Value settings = Parse(reply.body);
    EXPECT_EQ(settings["username"].asString(), "alice");
    EXPECT_EQ(settings["account"].asString(), "alice@example.com");
    EXPECT_EQ(settings["nickname"].asString(), "alice");
    EXPECT_FALSE(settings["id"].asString().empty());
    EXPECT_EQ(settings["gender"].asInt(), 0);
    EXPECT_EQ(settings["language"].asString(), "en");
    EXPECT_EQ(settings["week_start"].asString(), "Sunday");
    EXPECT_NE(Parse(Bob()->Get("/v1/settings").body)["id"], settings["id"]);
}

class LockoutTest : public ApiTest {
protected:
    void Configure(test::TestServer& server) override {
        server.accounts.nFailuresPerAccount = 3;
        server.accounts.nFailuresPerAddress = 8;
        server.accounts.tFailureWindow = 600;
    }
};

TEST_P(LockoutTest, anAccountIsBlockedAfterTooManyWrongPasswordsUntilTheWindowEnds) {
    auto wrong = Client("alice", "guess");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(wrong->Get("/v1/settings").status, 401);
    // Now even the right password is not checked.
    auto alice = Alice();
    auto blocked = alice->Get("/v1/settings");
    EXPECT_EQ(blocked.status, 429);
    EXPECT_EQ(blocked.Header("Retry-After"), "600");
    EXPECT_EQ(wrong->Get("/v1/settings").status, 429);
    // Another account from the same address is not blocked by it.
    EXPECT_EQ(Bob()->Get("/v1/settings").status, 200);

    m_clock.Advance(601);
    EXPECT_EQ(alice->Get("/v1/settings").status, 200);
}

TEST_P(LockoutTest, anAddressIsBlockedAfterTooManyFailuresOverAllAccounts) {
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Client("nobody" + std::to_string(i), "x")->Get("/v1/settings").status, 401);
    EXPECT_EQ(Bob()->Get("/v1/settings").status, 429);
    m_clock.Advance(601);
    EXPECT_EQ(Bob()->Get("/v1/settings").status, 200);
}

TEST_P(LockoutTest, aDeviceThatLoggedInKeepsWorkingWhileOthersGuess) {
    auto alice = Alice();
    ASSERT_EQ(alice->Get("/v1/settings").status, 200);
    for (int i = 0; i < 3; ++i) Client("alice", "guess")->Get("/v1/settings");
    // The verified password is known to this process; guessing cannot lock
    // out a device that already proved it.
    EXPECT_EQ(alice->Get("/v1/sync_many").status, 200);
}

// Clients at addresses of their own, behind a proxy this server trusts.
class AddressLimitTest : public ApiTest {
protected:
    void Configure(test::TestServer& server) override {
        server.http.vTrustedProxies = {"127.0.0.1"};
        server.accounts.nFailuresPerAccount = 3;
        server.accounts.nFailuresPerAddress = 20;
        server.accounts.nFloodFailures = 6;
        server.accounts.tFailureWindow = 600;
    }

    int Settings(const std::string& password, const std::string& address,
                 std::string* retryAfter = nullptr) {
        auto reply = Client("alice", password)->Get("/v1/settings", {{"X-Forwarded-For", address}});
        if (retryAfter) *retryAfter = reply.Header("Retry-After");
        return reply.status;
    }
};

TEST_P(AddressLimitTest, wrongPasswordsFromOneAddressNeverLockTheOwnerOutFromAnother) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Settings("guess", "203.0.113.66"), 401);
    std::string retryAfter;
    EXPECT_EQ(Settings("alice-password", "203.0.113.66", &retryAfter), 429);
    EXPECT_EQ(retryAfter, "600");
    m_clock.Advance(100);
    EXPECT_EQ(Settings("alice-password", "203.0.113.66", &retryAfter), 429);
    EXPECT_EQ(retryAfter, "500");

    // The owner, from an address without failures, gets in.
    EXPECT_EQ(Settings("alice-password", "198.51.100.7"), 200);
    EXPECT_EQ(Settings("alice-password", "198.51.100.8"), 200);
}

TEST_P(AddressLimitTest, aFloodFromManyAddressesOnlySlowsTheAccountForASecond) {
    // Guesses from six addresses, one or two each: no address is over its
    // own limit, the account is flooded.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Settings("guess", "203.0.113." + std::to_string(i / 2)), 401);

    // A new address gets one check a second: the guess takes it, the owner
    // is told to come back in a second...
    EXPECT_EQ(Settings("guess", "203.0.113.50"), 401);
    std::string retryAfter;
    EXPECT_EQ(Settings("alice-password", "198.51.100.99", &retryAfter), 429);
    EXPECT_EQ(retryAfter, "1");
    // ...and gets in then.
    m_clock.Advance(1);
    EXPECT_EQ(Settings("alice-password", "198.51.100.99"), 200);
    // That second's check is used; the next guess waits.
    EXPECT_EQ(Settings("guess", "203.0.113.52", &retryAfter), 429);
    EXPECT_EQ(retryAfter, "1");
}

TEST_P(AuthTest, aNewPasswordTakesEffectAtOnceAndTheOldOneStopsWorking) {
    auto old = Alice();
    ASSERT_EQ(old->Get("/v1/settings").status, 200);
    ASSERT_TRUE(m_server.Accounts().SetPassword("alice", "brand-new-password").ok());
    EXPECT_EQ(old->Get("/v1/settings").status, 401);
    EXPECT_EQ(Client("alice", "brand-new-password")->Get("/v1/settings").status, 200);
}

INSTANTIATE_TEST_SUITE_P(Backends, AuthTest, ::testing::ValuesIn(test::StorageBackends()),
                         BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, LockoutTest, ::testing::ValuesIn(test::StorageBackends()),
                         BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, AddressLimitTest, ::testing::ValuesIn(test::StorageBackends()),
                         BackendName);

}  // namespace
}  // namespace wexo::server
