// The account web site in a real browser: Chromium, headless, against a
// wexo-server process.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>

#include "servertest/headless_chromium.h"
#include "servertest/server_process.h"
#include "servertest/test_client.h"

namespace wexo::server {
namespace {

// Shares one server process, one certificate set and one headless browser among all tests of the
// suite. They are made once in SetUpTestSuite, and a failure there is kept in s_failure, so each
// test fails with that reason instead of touching an object that was never made.
class BrowserTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Ignoring SIGPIPE keeps the test process alive when the browser or server closes a socket
        // that is still being written to.
        signal(SIGPIPE, SIG_IGN);
        s_dir = new test::TempDir();
        std::string why;
        // Certificates come first because both the server process and the browser need them.
        if (!test::MakeTestCertificates(s_dir->Path(), s_certificates, &why)) {
            s_failure = why;
            return;
        }
        s_server = new test::ServerProcess(s_dir->File("server"), s_certificates);
        s_server->vOptions = {"--admin-contact", "it@example.com"};
        // Init, AddUser and Start run in order and stop at the first failure; alice exists before
        // any test, which the taken-name case relies on.
        if (!s_server->Init(&why) ||
            !s_server->AddUser("alice", "alice@example.com", "alice-password", &why) ||
            !s_server->Start(&why)) {
            s_failure = why;
            return;
        }
        s_browser = new test::HeadlessChromium();
        // A browser that fails to start is recorded like the other failures; the server is left
        // running until TearDownTestSuite.
        if (!s_browser->Start(test::SpkiHash(s_certificates.sCertFile), &why)) s_failure = why;
    }

    // Deleted in reverse order of creation; deleting a null pointer does nothing, so a setup that
    // stopped early tears down too.
    static void TearDownTestSuite() {
        delete s_browser;
        delete s_server;
        delete s_dir;
    }

    // Each test stops here when the shared setup failed.
    void SetUp() override { ASSERT_TRUE(s_failure.empty()) << s_failure; }

    static std::string Url(const std::string& path) {
        return "https://localhost:" + std::to_string(s_server->Port()) + path;
    }

    // The selector is pasted into the script inside single quotes, so it must not contain one; a
    // missing element gives an empty string rather than a script error.
    static std::string Text(const std::string& selector) {
        std::string why;
        Json::Value value =
            s_browser->Evaluate("(() => { const e = document.querySelector('" + selector +
                                    "'); return e ? e.innerText : ''; })()",
                                &why);
        EXPECT_TRUE(why.empty()) << why;
        return value.asString();
    }

    // Types into the form as a user would and presses "Create account".
    static void FillAndSubmit(const std::string& user, const std::string& email,
                              const std::string& password, const std::string& again) {
        std::string why;
        ASSERT_TRUE(s_browser->Navigate(Url("/register"), &why)) << why;
        std::string script = "document.querySelector('#username').value = " + Quoted(user) + ";" +
                             "document.querySelector('#email').value = " + Quoted(email) + ";" +
                             "document.querySelector('#password').value = " + Quoted(password) +
                             ";" +
                             "document.querySelector('#password_again').value = " + Quoted(again) +
                             ";" + "document.querySelector('#create').click();";
        // click submits the form, so the helper waits for the page that answers before it returns.
        ASSERT_TRUE(s_browser->EvaluateAndWaitForLoad(script, &why)) << why;
    }

    // A JSON string is also a JavaScript string literal, so quotes and backslashes in typed text
    // reach the form unchanged.
    static std::string Quoted(const std::string& text) {
        Json::Value v(text);
        return v.toStyledString();
    }

    static test::TempDir* s_dir;
    static test::TestCertificates s_certificates;
    static test::ServerProcess* s_server;
    static test::HeadlessChromium* s_browser;
    static std::string s_failure;
};

test::TempDir* BrowserTest::s_dir = nullptr;
test::TestCertificates BrowserTest::s_certificates;
test::ServerProcess* BrowserTest::s_server = nullptr;
test::HeadlessChromium* BrowserTest::s_browser = nullptr;
std::string BrowserTest::s_failure;

TEST_F(BrowserTest, aVisitorMakesAnAccountThatSyncsAtOnce) {
    FillAndSubmit("Frida_1", "frida@example.com", "frida-password", "frida-password");
    EXPECT_NE(Text("#done").find("The account Frida_1 is ready"), std::string::npos)
        << Text("body") << s_server->LogText();

    // The new account syncs at once by email, through the API rather than the browser.
    test::TestClient client(s_server->Port(), s_certificates.sCaFile);
    client.SetCredentials("frida@example.com", "frida-password");
    EXPECT_EQ(client.Get("/v1/settings").status, 200);
}

TEST_F(BrowserTest, aRefusedEntryIsExplainedAndTheFormKeepsWhatWasTyped) {
    // alice was added in SetUpTestSuite, so this name is taken; the email field must still hold
    // what was typed.
    FillAndSubmit("alice", "someone@example.com", "some-password", "some-password");
    EXPECT_NE(Text("#error").find("That user name is already taken."), std::string::npos)
        << Text("body");
    std::string why;
    EXPECT_EQ(s_browser->Evaluate("document.querySelector('#email').value", &why).asString(),
              "someone@example.com");

    FillAndSubmit("gina", "gina@example.com", "gina-password", "gina-passwort");
    EXPECT_NE(Text("#error").find("The two passwords differ."), std::string::npos) << Text("body");

    // The browser itself holds back a name the login dialog would refuse.
    ASSERT_TRUE(s_browser->Navigate(Url("/register"), &why)) << why;
    // A blank in the name fails the input's own validity check, so the browser refuses it before
    // anything is sent.
    Json::Value valid = s_browser->Evaluate(
        "document.querySelector('#username').value = 'gina smith';"
        "document.querySelector('#username').checkValidity()",
        &why);
    EXPECT_EQ(valid, Json::Value(false)) << why;
}

TEST_F(BrowserTest, theForgotPasswordPageSaysWhoResetsIt) {
    std::string why;
    ASSERT_TRUE(s_browser->Navigate(Url("/forget_password"), &why)) << why;
    std::string text = Text("main");
    EXPECT_NE(text.find("reset by its administrator"), std::string::npos) << text;
    EXPECT_NE(text.find("it@example.com"), std::string::npos) << text;
    EXPECT_NE(text.find("wexo-server passwd YOUR_USER_NAME"), std::string::npos) << text;
}

TEST_F(BrowserTest, thePagesStyleSheetIsAllowedByTheirOwnPolicy) {
    std::string why;
    ASSERT_TRUE(s_browser->Navigate(Url("/register"), &why)) << why;
    // The computed background shows that the page's style sheet loaded under the page's own
    // policy.
    EXPECT_EQ(
        s_browser->Evaluate("getComputedStyle(document.body).backgroundColor", &why).asString(),
        "rgb(248, 248, 248)")
        << why;
    EXPECT_EQ(s_browser->Evaluate("document.title", &why).asString(),
              "Create a Wexo account – Wexo");
}

}  // namespace
}  // namespace wexo::server
