// The account web site and the update check, over HTTPS.
#include <filesystem>
#include <map>
#include <regex>
#include <tuple>

#include "api_fixture.h"
#include "server/release_keys.h"
#include "server/update_service.h"

namespace wexo::server {
namespace {

class WebTest : public ApiTest {
protected:
    // A browser's visit: the form page with its cookie and token.
    struct Visit {
        std::string sCookie;  // "wexo_csrf=..."
        std::string sToken;
    };

    Visit Open(test::TestClient& browser) {
        auto page = browser.Get("/register");
        EXPECT_EQ(page.status, 200);
        Visit visit;
        std::smatch m;
        std::string setCookie = page.Header("Set-Cookie");
        if (std::regex_search(setCookie, m, std::regex("^(wexo_csrf=[^;]+);")))
            visit.sCookie = m[1];
        if (std::regex_search(page.body, m, std::regex("name=\"csrf\" value=\"([^\"]+)\"")))
            visit.sToken = m[1];
        EXPECT_FALSE(visit.sCookie.empty());
        EXPECT_FALSE(visit.sToken.empty());
        return visit;
    }

    static std::string Form(const std::map<std::string, std::string>& fields) {
        std::string body;
        for (const auto& [name, value] : fields) {
            if (!body.empty()) body += '&';
            body += name + "=" + httplib::detail::encode_query_param(value);
        }
        return body;
    }

    test::TestClient::Reply SignUp(test::TestClient& browser, const Visit& visit,
                                   const std::string& user, const std::string& email,
                                   const std::string& password, const std::string& again,
                                   httplib::Headers headers = {}) {
        headers.emplace("Cookie", visit.sCookie);
        return browser.Post("/register",
                            Form({{"csrf", visit.sToken},
                                  {"username", user},
                                  {"email", email},
                                  {"password", password},
                                  {"password_again", again}}),
                            "application/x-www-form-urlencoded", headers);
    }

    bool Exists(const std::string& login) { return m_server.Storage().FindAccount(login).ok(); }
};

TEST_P(WebTest, theRegisterPageIsASafeFormWithItsToken) {
    auto browser = Client();
    auto page = browser->Get("/register");
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.Header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page.body.find("<form method=\"post\" action=\"/register\""), std::string::npos);
    for (const char* field : {"username", "email", "password", "password_again", "csrf"})
        EXPECT_NE(page.body.find(std::string("name=\"") + field + "\""), std::string::npos)
            << field;
    std::string cookie = page.Header("Set-Cookie");
    for (const char* attribute : {"Secure", "HttpOnly", "SameSite=Strict", "Path=/register"})
        EXPECT_NE(cookie.find(attribute), std::string::npos) << attribute;
    EXPECT_NE(page.Header("Content-Security-Policy").find("form-action 'self'"), std::string::npos);
    EXPECT_NE(page.Header("Content-Security-Policy").find("frame-ancestors 'none'"),
              std::string::npos);
    EXPECT_EQ(page.Header("X-Frame-Options"), "DENY");
    EXPECT_EQ(page.Header("Cache-Control"), "no-store");
}

TEST_P(WebTest, aNewAccountCanSyncAtOnceWithTheSamePasswordHashing) {
    auto browser = Client();
    Visit visit = Open(*browser);
    auto done =
        SignUp(*browser, visit, "Carol_7", "Carol@Example.ORG", "carol-password", "carol-password");
    ASSERT_EQ(done.status, 200) << done.body;
    EXPECT_NE(done.body.find("The account <strong>Carol_7</strong> is ready"), std::string::npos);

    auto stored = m_server.Storage().FindAccount("carol_7");
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored->sPasswordHash.rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(stored->sEmail, "Carol@Example.ORG");
    EXPECT_EQ(Client("Carol_7", "carol-password")->Get("/v1/settings").status, 200);
    EXPECT_EQ(Client("carol@example.org", "carol-password")->Get("/v1/sync_many").status, 200);
}

struct BadSignUp {
    std::string user, email, password, again, message;
};

TEST_P(WebTest, badEntriesAreExplainedAndMakeNoAccount) {
    const std::string longName(33, 'a');
    const std::vector<BadSignUp> cases = {
        {"alice smith", "a@example.com", "long-password", "long-password",
         "only letters, digits and"},
        {"ali-ce", "a@example.com", "long-password", "long-password", "only letters, digits and"},
        {"", "a@example.com", "long-password", "long-password", "only letters, digits and"},
        {longName, "a@example.com", "long-password", "long-password", "at most 32"},
        {"名字", "a@example.com", "long-password", "long-password", "only letters, digits and"},
        {"dora", "dora", "long-password", "long-password", "valid e-mail address"},
        {"dora", "dora@example", "long-password", "long-password", "valid e-mail address"},
        {"dora", "dora@example.c", "long-password", "long-password", "valid e-mail address"},
        {"dora", "do ra@example.com", "long-password", "long-password", "valid e-mail address"},
        {"dora", "dora@example.com", "short", "short", "at least 8 characters"},
        {"dora", "dora@example.com", "long-password", "long-passwort", "two passwords differ"},
    };
    auto browser = Client();
    Visit visit = Open(*browser);
    for (const BadSignUp& c : cases) {
        SCOPED_TRACE(c.user + " " + c.email + " " + c.password);
        auto reply = SignUp(*browser, visit, c.user, c.email, c.password, c.again);
        EXPECT_EQ(reply.status, 400);
        EXPECT_NE(reply.body.find(c.message), std::string::npos) << reply.body;
        EXPECT_NE(reply.body.find("id=\"error\""), std::string::npos);
        // The form comes back filled in, with a token to try again.
        EXPECT_NE(reply.body.find("name=\"csrf\""), std::string::npos);
    }
    EXPECT_FALSE(Exists("dora"));
    EXPECT_FALSE(Exists("dora@example.com"));
}

TEST_P(WebTest, whatWasTypedIsShownBackAsTextNeverAsMarkup) {
    auto browser = Client();
    Visit visit = Open(*browser);
    auto reply = SignUp(*browser, visit, "<script>alert(1)</script>", "\"><img src=x>@x.com",
                        "long-password", "long-password");
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.body.find("<script>alert"), std::string::npos);
    EXPECT_EQ(reply.body.find("<img src=x>"), std::string::npos);
    EXPECT_NE(reply.body.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
}

TEST_P(WebTest, aTakenNameOrAddressIsExplainedWhateverItsCase) {
    auto browser = Client();
    Visit visit = Open(*browser);
    auto name =
        SignUp(*browser, visit, "ALICE", "other@example.com", "long-password", "long-password");
    EXPECT_EQ(name.status, 409);
    EXPECT_NE(name.body.find("user name is already taken"), std::string::npos);
    auto address =
        SignUp(*browser, visit, "alice2", "Alice@Example.com", "long-password", "long-password");
    EXPECT_EQ(address.status, 409);
    EXPECT_NE(address.body.find("e-mail address already has an account"), std::string::npos);
    EXPECT_FALSE(Exists("alice2"));
}

TEST_P(WebTest, aFormFromAnotherSiteOrWithoutItsTokenMakesNoAccount) {
    auto browser = Client();
    Visit visit = Open(*browser);
    Visit noCookie{"", visit.sToken};
    Visit otherToken{visit.sCookie, std::string(44, 'A')};
    Visit noToken{visit.sCookie, ""};
    for (const Visit& forged : {noCookie, otherToken, noToken}) {
        auto reply = SignUp(*browser, forged, "mallory", "mallory@example.com", "long-password",
                            "long-password");
        EXPECT_EQ(reply.status, 403);
        EXPECT_NE(reply.body.find("another site"), std::string::npos);
    }
    for (const httplib::Headers& headers : {httplib::Headers{{"Origin", "https://evil.example"}},
                                            httplib::Headers{{"Origin", "null"}},
                                            httplib::Headers{{"Sec-Fetch-Site", "cross-site"}}}) {
        EXPECT_EQ(SignUp(*browser, visit, "mallory", "mallory@example.com", "long-password",
                         "long-password", headers)
                      .status,
                  403);
    }
    EXPECT_FALSE(Exists("mallory"));
    // The same form from this site's own page goes through.
    auto own =
        SignUp(*browser, visit, "mallory", "mallory@example.com", "long-password", "long-password",
               {{"Origin", "https://localhost:" + std::to_string(m_server.Port())},
                {"Sec-Fetch-Site", "same-origin"}});
    EXPECT_EQ(own.status, 200) << own.body;
}

TEST_P(WebTest, aSignUpFormLargerThanAnyRealOneIsRefusedUnread) {
    auto browser = Client();
    Visit visit = Open(*browser);
    auto reply =
        SignUp(*browser, visit, "dora", "dora@example.com", "long-password", "long-password");
    ASSERT_EQ(reply.status, 200) << reply.body;
    auto large = SignUp(*browser, visit, "erin", "erin@example.com",
                        "long-password" + std::string(20000, 'x'), "long-password");
    EXPECT_EQ(large.status, 413);
    EXPECT_EQ(large.Header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_FALSE(Exists("erin"));
}

class SignUpLimitTest : public WebTest {
protected:
    void Configure(test::TestServer& server) override { server.accounts.nSignUpsPerAddress = 2; }
};

TEST_P(SignUpLimitTest, oneAddressMakesOnlySoManyAccountsPerWindow) {
    auto browser = Client();
    Visit visit = Open(*browser);
    EXPECT_EQ(
        SignUp(*browser, visit, "u1", "u1@example.com", "long-password", "long-password").status,
        200);
    EXPECT_EQ(
        SignUp(*browser, visit, "u2", "u2@example.com", "long-password", "long-password").status,
        200);
    auto third = SignUp(*browser, visit, "u3", "u3@example.com", "long-password", "long-password");
    EXPECT_EQ(third.status, 429);
    EXPECT_NE(third.body.find("Too many accounts"), std::string::npos);
    EXPECT_FALSE(Exists("u3"));
    m_clock.Advance(3601);
    EXPECT_EQ(
        SignUp(*browser, visit, "u3", "u3@example.com", "long-password", "long-password").status,
        200);
}

class TakenAnswerLimitTest : public WebTest {
protected:
    void Configure(test::TestServer& server) override {
        server.accounts.nTakenAnswersPerAddress = 3;
        server.http.vTrustedProxies = {"127.0.0.1"};
    }
};

TEST_P(TakenAnswerLimitTest, anAddressLearnsOnlySoOftenWhetherANameIsTaken) {
    auto browser = Client();
    Visit visit = Open(*browser);
    const httplib::Headers prober = {{"X-Forwarded-For", "203.0.113.9"}};
    for (const char* email : {"alice@example.com", "bob@example.com", "x@example.com"}) {
        auto reply = SignUp(*browser, visit, email[0] == 'x' ? "alice" : "newname", email,
                            "long-password", "long-password", prober);
        EXPECT_EQ(reply.status, 409) << email;
    }
    // The next answer says nothing about the name.
    auto refused = SignUp(*browser, visit, "bob", "fresh@example.com", "long-password",
                          "long-password", prober);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.body.find("already"), std::string::npos);
    EXPECT_NE(refused.Header("Retry-After"), "");
    EXPECT_FALSE(Exists("fresh@example.com"));

    // Another address is answered as before, and the prober again later.
    EXPECT_EQ(SignUp(*browser, visit, "bob", "fresh@example.com", "long-password", "long-password",
                     {{"X-Forwarded-For", "198.51.100.1"}})
                  .status,
              409);
    m_clock.Advance(3601);
    EXPECT_EQ(SignUp(*browser, visit, "bob", "fresh@example.com", "long-password", "long-password",
                     prober)
                  .status,
              409);
}

class ClosedRegistrationTest : public WebTest {
protected:
    void Configure(test::TestServer& server) override {
        server.http.bRegistration = false;
        server.http.sAdminContact = "ops@example.com";
    }
};

TEST_P(ClosedRegistrationTest, theSiteSaysWhoMakesAccounts) {
    auto browser = Client();
    auto page = browser->Get("/register");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("makes no accounts on the web"), std::string::npos);
    EXPECT_NE(page.body.find("ops@example.com"), std::string::npos);
    EXPECT_EQ(browser
                  ->Post("/register",
                         "username=x&email=x%40example.com&password=long-password&password_again="
                         "long-password",
                         "application/x-www-form-urlencoded")
                  .status,
              403);
    EXPECT_FALSE(Exists("x"));
}

class ForgotPasswordTest : public WebTest {
protected:
    void Configure(test::TestServer& server) override {
        server.http.sAdminContact = "Ops <ops@example.com>";
    }
};

TEST_P(ForgotPasswordTest, thePageSaysHowTheAdministratorResetsAPassword) {
    auto page = Client()->Get("/forget_password");
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.Header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page.body.find("wexo-server passwd"), std::string::npos);
    EXPECT_NE(page.body.find("Ops &lt;ops@example.com&gt;"), std::string::npos);
}

TEST_P(WebTest, theSiteHasAHomePageAStyleSheetAndNothingElse) {
    auto browser = Client();
    auto home = browser->Get("/");
    EXPECT_EQ(home.status, 200);
    EXPECT_NE(home.body.find("href=\"/register\""), std::string::npos);
    EXPECT_NE(home.body.find("href=\"/forget_password\""), std::string::npos);
    auto css = browser->Get("/site.css");
    EXPECT_EQ(css.status, 200);
    EXPECT_EQ(css.Header("Content-Type"), "text/css; charset=utf-8");
    auto missing = browser->Get("/admin");
    EXPECT_EQ(missing.status, 404);
    EXPECT_NE(missing.body.find("no such page"), std::string::npos);
}

class UpdateTest : public WebTest {
protected:
    void Configure(test::TestServer& server) override {
        namespace fs = std::filesystem;
        auto key = MakeReleaseKey(m_dir.File("release-key"));
        ASSERT_TRUE(key.ok()) << key.error().message;
        auto secret = ReadReleaseSecretKey(key->sSecretFile);
        ASSERT_TRUE(secret.ok());
        UpdateService releases(server.sReleasesDir);
        fs::create_directories(m_dir.File("builds"));
        for (auto [file, version, content] :
             {std::tuple{"wexo", "0.9.0", "old build"},
              std::tuple{"Wexo.exe", "0.10.1", "new build bytes"}}) {
            test::WriteFile(m_dir.File(std::string("builds/") + file), content);
            auto added = releases.AddRelease(m_dir.File(std::string("builds/") + file), version,
                                             "https://tasks.example.com/releases", secret.value());
            ASSERT_TRUE(added.ok()) << added.error().message;
            m_releases[version] = added.value();
        }
        test::WriteFile(server.sReleasesDir + "/notes.txt", "not a release");
        test::WriteFile(server.sReleasesDir + "/wexo-9.9.9.tar.gz", "not a release either");
        test::WriteFile(server.sReleasesDir + "/wexo-1.0.0", "not signed");
        fs::create_directories(server.sReleasesDir + "/wexo-5.0.0");
        test::WriteFile(m_dir.File("secret"), "secret");
    }

    Json::Value Answer(const std::string& version, const httplib::Headers& headers = {}) {
        auto reply = Client()->Get("/agent/windows/update?lang=en&v=" + version, headers);
        EXPECT_EQ(reply.status, 200) << reply.body;
        Json::Value answer = Parse(reply.body);
        EXPECT_TRUE(answer["update_url"].isString());
        return answer;
    }

    std::string UpdateUrl(const std::string& version) {
        return Answer(version)["update_url"].asString();
    }

    std::map<std::string, Release> m_releases;
};

TEST_P(UpdateTest, namesTheNewestReleaseOnlyWhenTheVersionIsOlder) {
    EXPECT_EQ(UpdateUrl("0.9.0"), "https://tasks.example.com/releases/wexo-0.10.1.exe");
    EXPECT_EQ(UpdateUrl("0.10.0"), "https://tasks.example.com/releases/wexo-0.10.1.exe");
    EXPECT_EQ(UpdateUrl("0.10.1"), "");
    EXPECT_EQ(UpdateUrl("0.10.1.0"), "");
    EXPECT_EQ(UpdateUrl("1.0"), "");
    // Credentials are sent with the check; they are not needed.
    EXPECT_EQ(Alice()->Get("/agent/windows/update?lang=zh_CN&v=0.9.0").status, 200);
    EXPECT_EQ(Client()->Get("/agent/windows/update?lang=en&v=").status, 400);
    EXPECT_EQ(Client()->Get("/agent/windows/update?lang=en&v=nine").status, 400);
}

TEST_P(UpdateTest, answersWithTheSignedManifestWhateverHostTheRequestNames) {
    const Release& release = m_releases.at("0.10.1");
    for (const httplib::Headers& headers :
         {httplib::Headers{}, httplib::Headers{{"Host", "evil.example.com"}}}) {
        const Json::Value answer = Answer("0.9.0", headers);
        EXPECT_EQ(answer["update_url"].asString(), release.sUrl);
        EXPECT_EQ(answer["version"].asString(), "0.10.1");
        EXPECT_EQ(answer["sha256"].asString(), release.sSha256);
        EXPECT_EQ(answer["signature"].asString(), release.sSignature);
    }
    // Nothing newer: the other members are left out.
    const Json::Value current = Answer("0.10.1");
    EXPECT_EQ(current.getMemberNames(), std::vector<std::string>{"update_url"});
}

TEST_P(UpdateTest, servesReleaseFilesAndNothingElseOfItsFolder) {
    auto browser = Client();
    auto file = browser->Get("/releases/wexo-0.10.1.exe");
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.body, "new build bytes");
    EXPECT_EQ(file.Header("Content-Type"), "application/octet-stream");
    for (const char* path : {"/releases/notes.txt", "/releases/wexo-5.0.0", "/releases/wexo-1.0.0",
                             "/releases/wexo-0.10.1.manifest", "/releases/..%2Fsecret",
                             "/releases/../secret", "/releases/"}) {
        SCOPED_TRACE(path);
        auto reply = browser->Get(path);
        EXPECT_EQ(reply.status, 404);
        EXPECT_EQ(reply.body.find("secret"), std::string::npos);
    }
}

#define WEXO_BACKENDS(Suite)                                                                \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite, ::testing::ValuesIn(test::StorageBackends()), \
                             BackendName)
WEXO_BACKENDS(WebTest);
WEXO_BACKENDS(SignUpLimitTest);
WEXO_BACKENDS(TakenAnswerLimitTest);
WEXO_BACKENDS(ClosedRegistrationTest);
WEXO_BACKENDS(ForgotPasswordTest);
WEXO_BACKENDS(UpdateTest);

}  // namespace
}  // namespace wexo::server
