#include <gtest/gtest.h>

#include <sys/utsname.h>

#include "base/base64.h"
#include "sync/http_client.h"
#include "sync/net_status.h"
#include "sync/query_text.h"
#include "sync/service_addresses.h"
#include "testsupport/temp_dir.h"

using namespace wexo;

namespace {

TEST(MapHttpStatus, shouldGiveTheCodeOfEveryStatusAndKeepTheLastOne) {
    const std::pair<int, WxResult> cases[] = {
        {200, WX_OK},
        {400, WX_E_NET_BAD_REQUEST},
        {401, WX_E_NET_UNAUTHORIZED},
        {403, WX_E_NET_FORBIDDEN},
        {404, WX_E_NET_NOT_FOUND},
        {998, WX_E_NET_STATUS_998},
        {999, WX_E_NET_STATUS_999},
        {0, WX_E_NET_FAILED},
        {201, WX_E_NET_FAILED},
        {302, WX_E_NET_FAILED},
        {407, WX_E_NET_FAILED},
        {426, WX_E_NET_FAILED},
        {500, WX_E_NET_FAILED},
    };
    for (const auto& [status, code] : cases) {
        g_nLastNetError = 12345;
        EXPECT_EQ(MapHttpStatus(status), code) << status;
        EXPECT_EQ(g_nLastNetError.load(), code) << status;
    }
    MapHttpStatus(401);
    MapHttpStatus(200);
    EXPECT_EQ(g_nLastNetError.load(), WX_OK);
}

TEST(EscapeQueryText, shouldEscapeAllButLettersDigitsAndFourMarks) {
    EXPECT_EQ(EscapeQueryText("2011-03-04 09:05:00 +0800"), "2011-03-04+09%3A05%3A00+%2B0800");
    EXPECT_EQ(EscapeQueryText("aZ09-_.*"), "aZ09-_.*");
    EXPECT_EQ(EscapeQueryText("a&b=c/d?e%f#~"), "a%26b%3Dc%2Fd%3Fe%25f%23%7E");
    EXPECT_EQ(EscapeQueryText(std::string("\n\x01\x7F", 3)), "%0A%01%7F");
    EXPECT_EQ(EscapeQueryText("é中"), "%C3%A9%E4%B8%AD");  // the UTF-8 bytes
    EXPECT_EQ(EscapeQueryText(""), "");
}

HttpContext ContextWith(std::string account, std::string password) {
    HttpContext c;
    c.account = [account] { return account; };
    c.password = [password] { return password; };
    return c;
}

TEST(BuildRequestHeaders, shouldSendTypeAgentAndBasicCredentialsOnOneLine) {
    // Given an account and password that together exceed 60 bytes
    const std::string account = "a.very.long.account.name@example.com";
    const std::string password = "and a password, not short either: 密码";
    HttpClient client(ContextWith(account, password));

    std::vector<std::string> headers;
    ASSERT_EQ(client.BuildRequestHeaders(headers), 200);

    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(headers[0], "Content-Type: application/json;charset=utf-8");
    EXPECT_EQ(headers[1], "User-Agent: " + UserAgent("0.9.0"));
    EXPECT_EQ(headers[2], "Authorization:Basic " + Base64Encode(account + ":" + password));
    EXPECT_EQ(headers[2].find('\n'), std::string::npos);
}

TEST(BuildRequestHeaders, shouldRefuseWithoutAccountOrPassword) {
    std::vector<std::string> headers;
    EXPECT_EQ(HttpClient(ContextWith("", "pw")).BuildRequestHeaders(headers), 0);
    EXPECT_EQ(HttpClient(ContextWith("ann", "")).BuildRequestHeaders(headers), 0);
    EXPECT_EQ(HttpClient(HttpContext()).BuildRequestHeaders(headers), 0);
}

TEST(UserAgent, shouldNameTheVersionAndTheSystemAndItsRelease) {
    utsname name{};
    ASSERT_EQ(uname(&name), 0);
    EXPECT_EQ(UserAgent("1.2.3"),
              std::string("Wexo/1.2.3 (") + name.sysname + " " + name.release + ")");
}

TEST(MakeHttpsUrl, shouldAlwaysUseHttpsAndKeepTheWrittenPort) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://api.example.com/v1/tasks", "https://api.example.com/v1/tasks"},
        {"http://api.example.com/v1/tasks", "https://api.example.com/v1/tasks"},
        {"HTTP://api.example.com:8443/v1/sync_many?updated_after=2011-03-04+09%3A05%3A00",
         "https://api.example.com:8443/v1/sync_many?updated_after=2011-03-04+09%3A05%3A00"},
        {"https://127.0.0.1:443/v1/settings", "https://127.0.0.1/v1/settings"},
        {"https://ann:secret@api.example.com/x#part", "https://api.example.com/x"},
    };
    for (const auto& [url, expected] : cases) {
        std::string https;
        ASSERT_TRUE(MakeHttpsUrl(url, https)) << url;
        EXPECT_EQ(https, expected);
    }
    std::string https;
    for (const char* url : {"ftp://example.com/file", "file:///etc/passwd", "", "https://"}) {
        EXPECT_FALSE(MakeHttpsUrl(url, https)) << url;
    }
}

TEST(ServiceAddresses, shouldPreferCommandLineThenEnvironmentThenSettingThenTheSyncAddress) {
    test::ScopedEnv api("WEXO_API_URL", "https://env-api:1");
    test::ScopedEnv update("WEXO_UPDATE_URL", "https://env-update:2");
    test::ScopedEnv account("WEXO_ACCOUNT_URL", std::nullopt);

    ServiceAddresses settings{"https://set-api", "https://set-update", ""};
    ServiceAddresses commandLine;
    EXPECT_TRUE(TakeServiceAddressFlag("--api-url=https://cli-api:3", commandLine));
    EXPECT_FALSE(TakeServiceAddressFlag("--data-dir=/tmp", commandLine));

    const ServiceAddresses a = ResolveServiceAddresses(settings, commandLine);
    EXPECT_EQ(a.sApiBase, "https://cli-api:3");
    EXPECT_EQ(a.sUpdateServer, "https://env-update:2");
    // Not given anywhere: the account site follows the sync address.
    EXPECT_EQ(a.sAccountSite, "https://cli-api:3");

    test::ScopedEnv noUpdate("WEXO_UPDATE_URL", std::nullopt);
    test::ScopedEnv noApi("WEXO_API_URL", std::nullopt);
    EXPECT_EQ(ResolveServiceAddresses(settings, {}).sUpdateServer, "https://set-update");
    const ServiceAddresses none = ResolveServiceAddresses({}, {});
    EXPECT_EQ(none.sApiBase, kDefaultServiceAddress);
    EXPECT_EQ(none.sUpdateServer, kDefaultServiceAddress);
    EXPECT_EQ(none.sAccountSite, kDefaultServiceAddress);
}

TEST(ServiceAddresses, shouldJoinBaseAndPathWithOneSlash) {
    EXPECT_EQ(ServiceUrl("https://h:8443", "/v1/tasks"), "https://h:8443/v1/tasks");
    EXPECT_EQ(ServiceUrl("https://h:8443/", "/v1/tasks"), "https://h:8443/v1/tasks");
    EXPECT_EQ(ServiceUrl("https://h/api", "register"), "https://h/api/register");
}

}  // namespace
