/*
 * Drives HttpClient against a local HTTPS test server that uses a generated test PKI. The tests
 * cover how statuses map to WxResult codes and g_nLastNetError, the headers and Basic credentials
 * sent, connection reuse per thread, time-outs and cancellation, certificate and host-name checks,
 * proxy modes and proxy credential prompts, and downloads into a folder together with
 * g_bUpdatePending. The fixture clears the proxy variables, and it builds an HttpContext whose
 * callbacks read fixture fields when they are called. It closes kept connections on teardown, and
 * LastHttpTransportError gives the curl code of the last failure.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "base/base64.h"
#include "sync/http_client.h"
#include "sync/net_status.h"
#include "test_https_server.h"
#include "test_pki.h"
#include "test_sockets.h"
#include "testsupport/temp_dir.h"

using namespace wexo;
using wexo::test::TestHttpsServer;

namespace {

// Names only, with no recursion; used to see that downloads leave no temporary file behind.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

class HttpClientTest : public testing::Test {
protected:
    // m_pki can use m_certs in the initialiser because m_certs is declared first; clearing the
    // proxy variables means the environment gives no proxy unless a test sets one.
    HttpClientTest() : m_pki(test::MakeTestPki(m_certs.Path())) {
        for (const char* name :
             {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
            m_env.push_back(std::make_unique<test::ScopedEnv>(name, std::nullopt));
        m_server = std::make_unique<TestHttpsServer>(m_pki.sServerCert, m_pki.sServerKey);
        // Reset so that download tests see the flag set only by their own complete download.
        g_bUpdatePending = 0;
    }

    ~HttpClientTest() override {
        // The kept connection would hold a server thread until its idle time-out.
        CloseHttpConnections();
    }

    // The lambdas read the fixture fields when called, so a test can change m_password,
    // m_connection or m_proxyAnswers before it builds the client.
    HttpContext Context() {
        HttpContext c;
        c.account = [] { return std::string("ann@example.com"); };
        c.password = [this] { return m_password; };
        c.connection = [this] { return m_connection; };
        // attempt counts from 1, and attempt n gets the nth answer; with one answer, attempt 2 is
        // past the list and returns false.
        c.proxyCredentials = [this](const std::string& proxy, int attempt, ProxyCredentials& out) {
            m_proxyAsked = proxy;
            m_proxyQuestions.push_back(attempt);
            if (attempt > static_cast<int>(m_proxyAnswers.size())) return false;
            out = m_proxyAnswers[attempt - 1];
            return true;
        };
        c.sExtraCaFile = m_pki.sCaFile;
        c.timeout = std::chrono::seconds(10);
        c.sDownloadDir = m_downloads.Path();
        return c;
    }

    std::string Url(const std::string& path) const { return m_server->Url(path); }

    // Members are destroyed in reverse order, so the server and the restored environment go before
    // these files.
    test::TempDir m_certs;
    test::TempDir m_downloads;
    test::TestPki m_pki;
    std::vector<std::unique_ptr<test::ScopedEnv>> m_env;
    std::unique_ptr<TestHttpsServer> m_server;
    // A colon and a space in the password show that it is joined after the account as it is.
    std::string m_password = "s3cret:with colon";
    ConnectionSettings m_connection;
    std::vector<ProxyCredentials> m_proxyAnswers;
    std::vector<int> m_proxyQuestions;
    std::string m_proxyAsked;
};

struct StatusCase {
    int status;
    WxResult code;
};

class HttpStatusTest : public HttpClientTest, public testing::WithParamInterface<StatusCase> {};

// Body and headers start as "stale", so the test sees the client clear them for any status but
// 200.
TEST_P(HttpStatusTest, shouldReturnTheStatusAndMapIt) {
    const auto [status, code] = GetParam();
    HttpClient client(Context());
    const std::string path = "/status/" + std::to_string(status);

    std::string body = "stale";
    EXPECT_EQ(client.HttpGet(Url(path), body), status);
    EXPECT_EQ(MapHttpStatus(status), code);
    EXPECT_EQ(g_nLastNetError.load(), code);
    EXPECT_EQ(body, status == 200 ? "status body" : "");

    std::string headers = "stale";
    EXPECT_EQ(client.HttpPost(Url(path), "{}", &headers), status);
    EXPECT_EQ(headers.find("X-Wexo-Test: status\r\n") != std::string::npos, status == 200)
        << headers;
}

// 426 and 500 stand for the statuses without a code of their own, which map to WX_E_NET_FAILED.
INSTANTIATE_TEST_SUITE_P(
    Statuses, HttpStatusTest,
    testing::Values(StatusCase{200, WX_OK}, StatusCase{400, WX_E_NET_BAD_REQUEST},
                    StatusCase{401, WX_E_NET_UNAUTHORIZED}, StatusCase{403, WX_E_NET_FORBIDDEN},
                    StatusCase{404, WX_E_NET_NOT_FOUND}, StatusCase{998, WX_E_NET_STATUS_998},
                    StatusCase{999, WX_E_NET_STATUS_999}, StatusCase{426, WX_E_NET_FAILED},
                    StatusCase{500, WX_E_NET_FAILED}),
    [](const testing::TestParamInfo<StatusCase>& p) { return std::to_string(p.param.status); });

TEST_F(HttpClientTest, shouldSendTheHeadersTheCredentialsAndTheBodyAsGiven) {
    HttpClient client(Context());
    // Newlines and non-ASCII text check that the body goes out byte for byte.
    const std::string body = "{\n   \"title\" : \"Buy milk 牛奶\"\n}";

    std::string headers;
    ASSERT_EQ(client.HttpPost(Url("/status/200"), body, &headers), 200);
    EXPECT_EQ(headers.rfind("HTTP/1.1 200", 0), 0u) << headers;
    std::string answer;
    ASSERT_EQ(client.HttpGet(Url("/v1/settings"), answer), 200);
    EXPECT_EQ(answer, R"({"id": "u1", "account": "ann@example.com", "language": "en"})");
    // An empty POST still sends Content-Length 0, as the third request seen shows.
    ASSERT_EQ(client.HttpPost(Url("/status/200"), "", nullptr), 200);

    const auto seen = m_server->Requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].sMethod, "POST");
    EXPECT_EQ(seen[0].sBody, body);
    EXPECT_EQ(seen[0].Header("Content-Type"), "application/json;charset=utf-8");
    EXPECT_EQ(seen[0].Header("User-Agent"), UserAgent("0.9.0"));
    // Basic credentials are the account, a colon and the password, Base64 encoded.
    EXPECT_EQ(seen[0].Header("Authorization"),
              "Basic " + Base64Encode("ann@example.com:s3cret:with colon"));
    EXPECT_EQ(seen[1].sMethod, "GET");
    EXPECT_EQ(seen[1].sPath, "/v1/settings");
    EXPECT_EQ(seen[1].Header("Authorization"), seen[0].Header("Authorization"));
    EXPECT_EQ(seen[2].sBody, "");
    EXPECT_EQ(seen[2].Header("Content-Length"), "0");
}

// With an empty password both calls return 0 and no request reaches the server.
TEST_F(HttpClientTest, shouldSendNothingWithoutAPassword) {
    m_password.clear();
    HttpClient client(Context());
    std::string body;
    EXPECT_EQ(client.HttpGet(Url("/status/200"), body), 0);
    EXPECT_EQ(client.HttpPost(Url("/status/200"), "{}"), 0);
    EXPECT_EQ(MapHttpStatus(0), WX_E_NET_FAILED);
    EXPECT_TRUE(m_server->Requests().empty());
}

// The server records each request's client port, so the same port means the same connection.
TEST_F(HttpClientTest, shouldKeepOneConnectionPerThreadAlive) {
    HttpClient client(Context());
    std::string body;
    ASSERT_EQ(client.HttpGet(Url("/status/200"), body), 200);
    ASSERT_EQ(client.HttpPost(Url("/status/200"), "{}"), 200);
    ASSERT_EQ(client.HttpGet(Url("/status/404"), body), 404);
    std::thread other([&] {
        std::string b;
        EXPECT_EQ(client.HttpGet(Url("/status/200"), b), 200);
        // Called on this thread as well, since its connection is separate from the main thread's.
        CloseHttpConnections();
    });
    other.join();

    const auto seen = m_server->Requests();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1].nRemotePort, seen[0].nRemotePort);
    EXPECT_EQ(seen[2].nRemotePort, seen[0].nRemotePort);
    // The fourth request came from the other thread, and so on another connection.
    EXPECT_NE(seen[3].nRemotePort, seen[0].nRemotePort);
}

TEST_F(HttpClientTest, shouldSpeakTlsToThePortOfAnHttpAddress) {
    HttpClient client(Context());
    std::string body;
    const std::string plain =
        "http://127.0.0.1:" + std::to_string(m_server->Port()) + "/status/200";
    EXPECT_EQ(client.HttpGet(plain, body), 200);
    EXPECT_EQ(client.HttpGet("ftp://127.0.0.1/status/200", body), 0);
    EXPECT_EQ(m_server->Requests().size(), 1u);
}

// Neither helper gives an HTTP answer; only the refused connection's transport error is checked,
// since it is the last.
TEST_F(HttpClientTest, shouldReturnZeroWhenNoAnswerComes) {
    HttpClient client(Context());
    std::string body;
    test::SilentServer silent;
    EXPECT_EQ(
        client.HttpGet("https://127.0.0.1:" + std::to_string(silent.Port()) + "/v1/settings", body),
        0);
    test::RefusingPort closed;
    EXPECT_EQ(
        client.HttpPost("https://127.0.0.1:" + std::to_string(closed.Port()) + "/v1/tasks", "{}"),
        0);
    EXPECT_EQ(LastHttpTransportError().nCode, CURLE_COULDNT_CONNECT);
}

TEST_F(HttpClientTest, shouldGiveUpWhenTheServerStaysSilentPastTheTimeOut) {
    HttpContext context = Context();
    context.timeout = std::chrono::milliseconds(1000);
    HttpClient client(context);
    std::string body;
    EXPECT_EQ(client.HttpGet(Url("/slow"), body), 0);
    EXPECT_EQ(LastHttpTransportError().nCode, CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(MapHttpStatus(0), WX_E_NET_FAILED);
}

TEST_F(HttpClientTest, shouldEndARequestOnceItIsCancelled) {
    HttpContext context = Context();
    context.timeout = std::chrono::seconds(60);
    // Cancelled once the server holds the request, which it never answers.
    context.cancelled = [this] { return !m_server->Requests().empty(); };
    HttpClient client(context);
    std::string body;
    // The download name shows that a cancelled download writes no file and leaves g_bUpdatePending
    // at 0.
    EXPECT_EQ(client.HttpGet(Url("/slow"), body, "Wexo"), 0);
    EXPECT_EQ(LastHttpTransportError().nCode, CURLE_ABORTED_BY_CALLBACK);
    EXPECT_TRUE(FilesIn(m_downloads.Path()).empty());
    EXPECT_EQ(g_bUpdatePending.load(), 0);
    // Already cancelled: nothing is sent.
    EXPECT_EQ(client.HttpGet(Url("/v1/settings"), body), 0);
    EXPECT_EQ(m_server->Requests().size(), 1u);
}

TEST_F(HttpClientTest, shouldRefuseAServerThatTheTrustedAuthoritiesDoNotVouchFor) {
    std::string body;
    {
        HttpContext context = Context();
        context.sExtraCaFile = m_pki.sOtherCaFile;  // same name, other key
        EXPECT_EQ(HttpClient(context).HttpGet(Url("/status/200"), body), 0);
        EXPECT_EQ(LastHttpTransportError().nCode, CURLE_PEER_FAILED_VERIFICATION);
    }
    {
        HttpContext context = Context();
        context.sExtraCaFile.clear();  // the system's authorities only
        EXPECT_EQ(HttpClient(context).HttpGet(Url("/status/200"), body), 0);
        EXPECT_EQ(LastHttpTransportError().nCode, CURLE_PEER_FAILED_VERIFICATION);
    }
    {
        HttpContext context = Context();
        // A CA file that does not exist also gives 0.
        context.sExtraCaFile = m_certs.File("missing.pem");
        EXPECT_EQ(HttpClient(context).HttpGet(Url("/status/200"), body), 0);
    }
    // None of the three cases got as far as sending a request.
    EXPECT_TRUE(m_server->Requests().empty());
}

TEST_F(HttpClientTest, shouldRefuseACertificateForAnotherHostName) {
    TestHttpsServer foreign(m_pki.sForeignCert, m_pki.sForeignKey);
    std::string body;
    EXPECT_EQ(HttpClient(Context()).HttpGet(foreign.Url("/status/200"), body), 0);
    EXPECT_EQ(LastHttpTransportError().nCode, CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_TRUE(foreign.Requests().empty());
}

// Reusing the first client's kept connection would let the second request through; 0 with a single
// request seen means a new handshake was made and refused.
TEST_F(HttpClientTest, shouldNotReuseAConnectionMadeUnderAnotherTrust) {
    std::string body;
    ASSERT_EQ(HttpClient(Context()).HttpGet(Url("/status/200"), body), 200);
    HttpContext distrusting = Context();
    distrusting.sExtraCaFile = m_pki.sOtherCaFile;
    EXPECT_EQ(HttpClient(distrusting).HttpGet(Url("/status/200"), body), 0);
    EXPECT_EQ(m_server->Requests().size(), 1u);
}

// mode 0 follows the environment, 1 goes direct and 2 uses the host and port in
// ConnectionSettings; tunnels is the number of CONNECTs the proxy should see.
struct ProxyCase {
    int mode;
    bool proxyInEnvironment;
    int tunnels;
};

class HttpProxyTest : public HttpClientTest, public testing::WithParamInterface<ProxyCase> {};

TEST_P(HttpProxyTest, shouldReachTheServerTheWayTheModeSays) {
    const ProxyCase c = GetParam();
    test::ConnectProxy proxy;
    const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.Port());
    test::ScopedEnv env("https_proxy",
                        c.proxyInEnvironment ? std::optional(proxyUrl) : std::nullopt);
    // In mode 2, no_proxy names the server's own address, and the named proxy must still be used.
    test::ScopedEnv noProxy("no_proxy", c.mode == 2 ? std::optional("127.0.0.1") : std::nullopt);
    m_connection = {c.mode, "127.0.0.1", std::to_string(proxy.Port())};

    std::string body;
    EXPECT_EQ(HttpClient(Context()).HttpGet(Url("/status/200"), body), 200);
    EXPECT_EQ(proxy.Tunnels(), c.tunnels);
    if (c.tunnels) {
        EXPECT_EQ(proxy.Targets()[0], "127.0.0.1:" + std::to_string(m_server->Port()));
    }
    // Closes the tunnelled connection while proxy is still in scope.
    CloseHttpConnections();
}

INSTANTIATE_TEST_SUITE_P(Modes, HttpProxyTest,
                         testing::Values(ProxyCase{0, true, 1},   // the environment's proxy
                                         ProxyCase{0, false, 0},  // none configured
                                         ProxyCase{1, true, 0},   // direct despite it
                                         ProxyCase{2, false, 1},  // the named one
                                         ProxyCase{2, true, 1}),
                         [](const testing::TestParamInfo<ProxyCase>& p) {
                             return "mode" + std::to_string(p.param.mode) +
                                    (p.param.proxyInEnvironment ? "WithEnvironment" : "");
                         });

// Mode 2 with an empty host fails before any request is sent.
TEST_F(HttpClientTest, shouldRefuseANamedProxyWithoutHost) {
    m_connection = {2, "", "8080"};
    std::string body;
    EXPECT_EQ(HttpClient(Context()).HttpGet(Url("/status/200"), body), 0);
    EXPECT_TRUE(m_server->Requests().empty());
}

// The proxy refuses the first attempt, so the callback is asked once, with the proxy as host:port.
TEST_F(HttpClientTest, shouldAnswerAProxysQuestionWithTheGivenCredentials) {
    test::ConnectProxy proxy("puser:ppass");
    m_connection = {2, "127.0.0.1", std::to_string(proxy.Port())};
    m_proxyAnswers = {{"puser", "ppass"}};
    HttpClient client(Context());

    std::string body;
    EXPECT_EQ(client.HttpGet(Url("/status/200"), body), 200);
    EXPECT_EQ(m_proxyQuestions, std::vector<int>{1});
    EXPECT_EQ(m_proxyAsked, "127.0.0.1:" + std::to_string(proxy.Port()));
    EXPECT_GE(proxy.Refusals(), 1);
    EXPECT_EQ(proxy.Tunnels(), 1);

    // The accepted credentials are offered again without asking.
    CloseHttpConnections();
    // A new connection after closing reuses the accepted credentials: no second question, but a
    // second tunnel.
    EXPECT_EQ(client.HttpPost(Url("/status/200"), "{}"), 200);
    EXPECT_EQ(m_proxyQuestions, std::vector<int>{1});
    EXPECT_EQ(proxy.Tunnels(), 2);
    CloseHttpConnections();
}

TEST_F(HttpClientTest, shouldGiveUpWhenProxyCredentialsAreRefusedOrWrong) {
    test::ConnectProxy proxy("puser:ppass");
    m_connection = {2, "127.0.0.1", std::to_string(proxy.Port())};
    std::string body;

    // With no answers the callback returns false at attempt 1 and the request fails.
    EXPECT_EQ(HttpClient(Context()).HttpGet(Url("/status/200"), body), 0);
    EXPECT_EQ(m_proxyQuestions, std::vector<int>{1});

    m_proxyQuestions.clear();
    m_proxyAnswers = {{"puser", "wrong"}};
    // The proxy refuses the wrong password, so the callback is asked again at attempt 2, which is
    // past the single answer.
    EXPECT_EQ(HttpClient(Context()).HttpGet(Url("/status/200"), body), 0);
    EXPECT_EQ(m_proxyQuestions, (std::vector<int>{1, 2}));

    HttpContext silent = Context();
    // Without a callback the request fails as well.
    silent.proxyCredentials = nullptr;
    EXPECT_EQ(HttpClient(silent).HttpGet(Url("/status/200"), body), 0);

    EXPECT_EQ(proxy.Tunnels(), 0);
    EXPECT_TRUE(m_server->Requests().empty());
    CloseHttpConnections();
}

TEST_F(HttpClientTest, shouldPutACompleteDownloadInPlaceAndMarkTheUpdatePending) {
    std::string body;
    // With a file name the body goes to that file in sDownloadDir and not to body, and a complete
    // download sets g_bUpdatePending to 1.
    EXPECT_EQ(HttpClient(Context()).HttpGet(Url("/download"), body, "Wexo"), 200);
    EXPECT_EQ(body, "");
    EXPECT_EQ(FilesIn(m_downloads.Path()), std::vector<std::string>{"Wexo"});
    EXPECT_EQ(test::ReadFile(m_downloads.File("Wexo")), TestHttpsServer::DownloadBytes());
    EXPECT_EQ(g_bUpdatePending.load(), 1);
}

TEST_F(HttpClientTest, shouldLeaveNothingOfADownloadCutHalfWay) {
    // Given an older download in place
    test::WriteFile(m_downloads.File("Wexo"), "older");
    HttpClient client(Context());
    std::string body;

    // A cut download returns 0 and keeps the older file as it was, with no temporary file beside
    // it.
    EXPECT_EQ(client.HttpGet(Url("/download-cut"), body, "Wexo"), 0);

    EXPECT_EQ(FilesIn(m_downloads.Path()), std::vector<std::string>{"Wexo"});
    EXPECT_EQ(test::ReadFile(m_downloads.File("Wexo")), "older");
    EXPECT_EQ(g_bUpdatePending.load(), 0);
    // A body cut short is no body either.
    EXPECT_EQ(client.HttpGet(Url("/download-cut"), body), 0);
    EXPECT_EQ(body, "");
}

// A 404 writes nothing, a missing download folder still gives 200, and a name with ../ gives 0 and
// no file.
TEST_F(HttpClientTest, shouldWriteNoFileForARefusedOrUnstorableDownload) {
    std::string body;
    EXPECT_EQ(HttpClient(Context()).HttpGet(Url("/status/404"), body, "Wexo"), 404);
    EXPECT_TRUE(FilesIn(m_downloads.Path()).empty());

    HttpContext nowhere = Context();
    nowhere.sDownloadDir = m_downloads.File("missing");
    EXPECT_EQ(HttpClient(nowhere).HttpGet(Url("/download"), body, "Wexo"), 200);

    EXPECT_EQ(HttpClient(Context()).HttpGet(Url("/download"), body, "../Wexo"), 0);
    EXPECT_TRUE(FilesIn(m_downloads.Path()).empty());

    // A target that cannot be replaced: the temporary file goes away again.
    std::filesystem::create_directory(m_downloads.File("Wexo"));
    // The status stays 200, the directory stays in place, and the update is not marked pending.
    EXPECT_EQ(HttpClient(Context()).HttpGet(Url("/download"), body, "Wexo"), 200);
    EXPECT_EQ(FilesIn(m_downloads.Path()), std::vector<std::string>{"Wexo"});
    EXPECT_TRUE(std::filesystem::is_directory(m_downloads.File("Wexo")));
    EXPECT_EQ(g_bUpdatePending.load(), 0);
}

}  // namespace

// With RequestExtras the answer body is kept whatever the status, and the extra header is sent;
// the server looks it up by its name in lower case.
TEST_F(HttpClientTest, shouldSendFurtherHeadersAndKeepTheAnswerWhateverItsStatus) {
    HttpClient client(Context());
    for (int status : {200, 409, 500}) {
        SCOPED_TRACE(status);
        std::string answer = "stale";
        RequestExtras extras;
        extras.vHeaders = {"X-Wexo-Base-Revision: 7"};
        extras.answerBody = &answer;
        EXPECT_EQ(client.HttpPost(Url("/status/" + std::to_string(status)), "{}", extras), status);
        EXPECT_EQ(answer, "status body");
        EXPECT_EQ(m_server->Requests().back().Header("x-wexo-base-revision"), "7");
    }
    // Without extras a failed post keeps nothing, as before.
    std::string headers = "stale";
    EXPECT_EQ(client.HttpPost(Url("/status/409"), "{}", &headers), 409);
    EXPECT_EQ(headers, "");
}

// Each thread has a connection of its own, kept from one request to the
// next; the trusted authorities are set up once for all of them.
TEST_F(HttpClientTest, shouldServeSeveralThreadsAtOnceEachOnItsOwnConnection) {
    HttpClient client(Context());
    constexpr int kThreads = 3;
    constexpr int kRequests = 5;
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRequests; ++i) {
                std::string body;
                // Each thread writes only its own slot of failures, indexed by t.
                if (client.HttpGet(Url("/status/200"), body) != 200) ++failures[t];
            }
            CloseHttpConnections();
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
    // Grouping by client port should give three ports with five requests each; a thread that
    // reconnected would show up as a further port.
    std::map<int, int> perConnection;
    for (const TestHttpsServer::Seen& seen : m_server->Requests())
        ++perConnection[seen.nRemotePort];
    EXPECT_EQ(perConnection.size(), static_cast<size_t>(kThreads));
    for (const auto& [port, requests] : perConnection) EXPECT_EQ(requests, kRequests);
}
