// Settings from the file and the command line.
#include <gtest/gtest.h>

#include "server/config.h"
#include "testsupport/temp_dir.h"

namespace wexo::server {
namespace {

// Runs the program's two steps: parse argv with the program name in front, then load settings; a
// parse error is returned without loading. args is kept by value because argv only borrows its
// c_str pointers, which must stay valid while both steps run.
Result<ServerConfig> Load(std::vector<std::string> args) {
    std::vector<const char*> argv = {"wexo-server"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    auto command = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    if (!command) return command.error();
    return LoadConfig(command.value());
}

// With only a data folder given, every path is derived from it and the other settings take their
// defaults.
TEST(ServerConfig, defaultsLiveInTheDataFolder) {
    test::TempDir dir;
    auto config = Load({"serve", "--data-dir", dir.Path()});
    ASSERT_TRUE(config.ok()) << config.error().message;
    EXPECT_EQ(config->sStorage, "sqlite");
    EXPECT_EQ(config->sSqlitePath, dir.File("wexo-server.db"));
    EXPECT_EQ(config->sReleasesDir, dir.File("releases"));
    EXPECT_EQ(config->sReleaseKeyFile, dir.File("release-key"));
    EXPECT_EQ(config->http.sCertFile, dir.File("tls/cert.pem"));
    EXPECT_EQ(config->http.sHost, "127.0.0.1");
    EXPECT_EQ(config->http.nPort, 8443);
    EXPECT_TRUE(config->http.bRegistration);
}

TEST(ServerConfig, theCommandLineWinsOverTheFileAndPathsAreTakenFromWhereTheyAreWritten) {
    test::TempDir dir;
    test::WriteFile(dir.File("wexo-server.conf"),
                    "# comment\n"
                    "listen = 0.0.0.0:9443\n"
                    "cert = tls/site.pem\n"
                    "key=/etc/wexo/site.key\n"
                    "storage = postgresql\n"
                    "postgres = host=/run/postgresql dbname=wexo\n"
                    "workers = 8\n"
                    "trusted_proxies = 10.0.0.2, 10.0.0.3\n"
                    "registration = off\n"
                    "release_key = keys/release\n"
                    "password_hash_memory_kib = 32768\n");
    // wexo-server.conf in the data folder is read without being named; --workers=12 and --port 0
    // override the file's 8 and 9443, and both the --name=value and --name value forms are taken.
    auto config = Load({"serve", "--data-dir", dir.Path(), "--workers=12", "--port", "0",
                        "--admin-contact", "ops@example.com"});
    ASSERT_TRUE(config.ok()) << config.error().message;
    EXPECT_EQ(config->http.sHost, "0.0.0.0");
    EXPECT_EQ(config->http.nPort, 0);
    EXPECT_EQ(config->http.nWorkers, 12);
    // A relative path in the file, tls/site.pem, resolves against the data folder; the absolute
    // key path stays as written.
    EXPECT_EQ(config->http.sCertFile, dir.File("tls/site.pem"));
    EXPECT_EQ(config->http.sKeyFile, "/etc/wexo/site.key");
    EXPECT_EQ(config->sStorage, "postgresql");
    EXPECT_EQ(config->sPostgres, "host=/run/postgresql dbname=wexo");
    EXPECT_EQ(config->http.vTrustedProxies, (std::vector<std::string>{"10.0.0.2", "10.0.0.3"}));
    EXPECT_FALSE(config->http.bRegistration);
    // The file gives KiB, stored as bytes: 32768 × 1024 = 33554432.
    EXPECT_EQ(config->accounts.cost.nMemoryBytes, 32768u * 1024);
    EXPECT_EQ(config->http.sAdminContact, "ops@example.com");
    EXPECT_EQ(config->sReleaseKeyFile, dir.File("keys/release"));
}

TEST(ServerConfig, listenTakesEveryFormOfAddress) {
    test::TempDir dir;
    // Brackets are stripped from an IPv6 host, and an empty host such as ":443" means 0.0.0.0.
    auto v6 = Load({"serve", "--data-dir", dir.Path(), "--listen", "[::1]:8443"});
    ASSERT_TRUE(v6.ok());
    EXPECT_EQ(v6->http.sHost, "::1");
    auto any = Load({"serve", "--data-dir", dir.Path(), "--listen", ":443"});
    ASSERT_TRUE(any.ok());
    EXPECT_EQ(any->http.sHost, "0.0.0.0");
    EXPECT_EQ(any->http.nPort, 443);
}

TEST(ServerConfig, mistakesAreNamed) {
    test::TempDir dir;
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Each case must fail with a message containing its text: workers 0 is below 2, port 99999
    // above 65535, and --data-dir with nothing after it has no value.
    const std::vector<Case> cases = {
        {{"serve", "--data-dir", dir.Path(), "--colour", "red"}, "unknown setting \"colour\""},
        {{"serve", "--data-dir", dir.Path(), "--workers", "0"},
         "\"workers\" must be a whole number from 2"},
        {{"serve", "--data-dir", dir.Path(), "--listen", "8443"}, "\"listen\" must be HOST:PORT"},
        {{"serve", "--data-dir", dir.Path(), "--listen", "host:99999"}, "from 0 to 65535"},
        {{"serve", "--data-dir", dir.Path(), "--storage", "mysql"}, "sqlite or postgresql"},
        {{"serve", "--data-dir", dir.Path(), "--storage", "postgresql"}, "needs \"postgres\""},
        {{"serve", "--data-dir", dir.Path(), "--registration", "maybe"}, "on or off"},
        {{"serve", "--data-dir", dir.Path(), "--config", dir.File("none.conf")},
         "cannot read the config file"},
        {{"serve", "--data-dir"}, "needs a value"},
    };
    for (const Case& c : cases) {
        auto config = Load(c.args);
        ASSERT_FALSE(config.ok()) << c.message;
        EXPECT_NE(config.error().message.find(c.message), std::string::npos)
            << config.error().message;
    }
    // A file error names the file and the line: the second line here has no equals sign.
    test::WriteFile(dir.File("bad.conf"), "listen = 127.0.0.1:1\nthis line has no equals sign\n");
    auto bad = Load({"serve", "--config", dir.File("bad.conf")});
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.error().message.find("bad.conf:2: expected NAME = VALUE"), std::string::npos);
}

TEST(ServerConfig, theFileInitWritesReadsBackToTheSameSettings) {
    test::TempDir dir;
    // The text init's settings produce, written where serve looks by default, must load back to
    // the same port, database path and account limits.
    auto config = Load({"init", "--data-dir", dir.Path(), "--listen", "0.0.0.0:9000"});
    ASSERT_TRUE(config.ok());
    test::WriteFile(dir.File("wexo-server.conf"), DefaultConfigText(config.value()));
    auto again = Load({"serve", "--data-dir", dir.Path()});
    ASSERT_TRUE(again.ok()) << again.error().message;
    EXPECT_EQ(again->http.nPort, 9000);
    EXPECT_EQ(again->sSqlitePath, config->sSqlitePath);
    EXPECT_EQ(again->accounts.cost.nMemoryBytes, config->accounts.cost.nMemoryBytes);
    EXPECT_EQ(again->accounts.nFailuresPerAccount, config->accounts.nFailuresPerAccount);
}

}  // namespace
}  // namespace wexo::server
