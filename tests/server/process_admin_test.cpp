// wexo-server as its administrator runs it: the commands, the log, a stop.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/base64.h"
#include "process_fixture.h"
#include "servertest/raw_tls.h"

namespace wexo::server {
namespace {

using AdminTest = ProcessTest;

TEST_P(AdminTest, commandsMakeAccountsAndChangeTheirPasswords) {
    std::string why;
    // The command works before the server is started.
    ASSERT_TRUE(m_server->AddUser("alice", "alice@example.com", "first-password", &why)) << why;

    std::string output;
    // "ALICE" is refused as taken, so this expects account names to be compared without regard to
    // case. The exit code is 1.
    EXPECT_EQ(m_server->Run({"adduser", "ALICE", "other@example.com"}, &output, "x-password\n"), 1);
    EXPECT_NE(output.find("already taken"), std::string::npos) << output;
    EXPECT_EQ(m_server->Run({"adduser", "bad name", "b@example.com"}, &output, "x-password\n"), 1);
    EXPECT_NE(output.find("only letters, digits"), std::string::npos) << output;
    // "short" has 5 characters, below the required 8.
    EXPECT_EQ(m_server->Run({"adduser", "bob", "bob@example.com"}, &output, "short\n"), 1);
    EXPECT_NE(output.find("at least 8"), std::string::npos) << output;
    // A password is never taken from the command line.
    EXPECT_EQ(m_server->Run({"adduser", "bob", "bob@example.com", "bob-password"}, &output, ""), 1);
    EXPECT_NE(output.find("usage: wexo-server adduser USER_NAME EMAIL"), std::string::npos)
        << output;
    // Empty standard input gives "no password" rather than an account without one.
    EXPECT_EQ(m_server->Run({"adduser", "bob", "bob@example.com"}, &output, ""), 1);
    EXPECT_NE(output.find("no password"), std::string::npos) << output;

    ASSERT_TRUE(m_server->Start(&why)) << why;
    auto first = Client(*m_server, "alice", "first-password");
    EXPECT_EQ(first->Get("/v1/settings").status, 200);

    // While it serves, from the command line.
    EXPECT_EQ(m_server->Run({"passwd", "alice@example.com"}, &output, "second-password\n"), 0)
        << output;
    EXPECT_EQ(first->Get("/v1/settings").status, 401);
    EXPECT_EQ(Client(*m_server, "alice", "second-password")->Get("/v1/settings").status, 200);
    EXPECT_EQ(m_server->Run({"passwd", "nobody"}, &output, "third-password\n"), 1);
    EXPECT_NE(output.find("no account \"nobody\""), std::string::npos) << output;
    // Terminate returns the exit status, and 0 means a clean stop.
    EXPECT_EQ(m_server->Terminate(), 0);
}

TEST_P(AdminTest, theLogNeverHoldsPasswordsOrCredentials) {
    std::string why;
    const std::string password = "Sup3r-Secret-Pw";
    ASSERT_TRUE(m_server->AddUser("alice", "alice@example.com", password, &why)) << why;
    ASSERT_TRUE(m_server->Start(&why)) << why;

    EXPECT_EQ(Client(*m_server, "alice", password)->Get("/v1/sync_many").status, 200);
    EXPECT_EQ(Client(*m_server, "alice", "Wr0ng-Guess-Pw")->Get("/v1/settings").status, 401);
    // A password typed into the name field.
    EXPECT_EQ(Client(*m_server, "Pw-In-Name-Field", "x")->Get("/v1/settings").status, 401);
    // A client with no credentials. Registration is refused with 403, but the form's password
    // still reaches the server and must not be logged.
    auto web = std::make_unique<test::TestClient>(m_server->Port(), m_certificates.sCaFile);
    EXPECT_EQ(web->Post("/register",
                        "username=carol&email=carol%40example.com&password=Web-Form-Pw-1&password_"
                        "again=Web-Form-Pw-1",
                        "application/x-www-form-urlencoded")
                  .status,
              403);
    EXPECT_EQ(m_server->Terminate(), 0);

    // The log is read after the process has ended.
    std::string log = m_server->LogText();
    EXPECT_NE(log.find("\"GET /v1/sync_many\" 200"), std::string::npos) << log;
    EXPECT_NE(log.find("account=alice"), std::string::npos) << log;
    EXPECT_NE(log.find("\"GET /v1/settings\" 401"), std::string::npos) << log;
    // The Base64 forms of login and password are listed because the Authorization value itself
    // could be logged. The name of a failed login is also kept out, since it may hold a password
    // typed into the wrong field.
    for (const std::string& secret :
         {password, std::string("Wr0ng-Guess-Pw"), std::string("Web-Form-Pw-1"),
          std::string("Pw-In-Name-Field"), Base64Encode("alice:" + password),
          Base64Encode("alice:Wr0ng-Guess-Pw"), std::string("Authorization"),
          std::string("Basic ")}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
}

// Connects over TLS without checking the certificate: this test is about
// the stop, not about trust.
struct TlsConnection {
    int fd = -1;
    SSL_CTX* ctx = nullptr;
    SSL* ssl = nullptr;

    // The 20 s receive timeout keeps a read from blocking forever. If connect fails, fd stays set
    // and the destructor closes it.
    bool Open(int port) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        timeval limit{20, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
        ctx = SSL_CTX_new(TLS_client_method());
        ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        return SSL_connect(ssl) == 1;
    }
    void Write(const std::string& text) {
        SSL_write(ssl, text.data(), static_cast<int>(text.size()));
    }
    // Reads until `marker` has come (or the connection ends).
    std::string ReadUntil(const std::string& marker) {
        std::string all;
        char c;
        while (all.find(marker) == std::string::npos && SSL_read(ssl, &c, 1) == 1) all += c;
        return all;
    }
    // Reads until the server closes, an error occurs, or the 20 s timeout ends a read.
    std::string ReadAll() {
        std::string all;
        char buffer[4096];
        int n;
        while ((n = SSL_read(ssl, buffer, sizeof buffer)) > 0)
            all.append(buffer, static_cast<std::size_t>(n));
        return all;
    }
    ~TlsConnection() {
        if (ssl) SSL_free(ssl);
        if (ctx) SSL_CTX_free(ctx);
        if (fd >= 0) close(fd);
    }
};

// Connect failing on loopback shows that nothing is listening on the port any longer.
bool Refused(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool refused = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0;
    close(fd);
    return refused;
}

TEST_P(AdminTest, sigtermFinishesTheRequestInFlightThenEnds) {
    std::string why;
    ASSERT_TRUE(m_server->AddUser("alice", "alice@example.com", "alice-password", &why)) << why;
    ASSERT_TRUE(m_server->Start(&why)) << why;
    const int port = m_server->Port();

    // A task post whose body is half sent when the stop comes. The server's
    // "100 Continue" shows it has the head and is reading the body: the
    // request is in flight, not a connection still waiting for one.
    const std::string body = TaskBody("in-flight", "Sent across the stop");
    TlsConnection connection;
    ASSERT_TRUE(connection.Open(port));
    connection.Write(
        "POST /v1/tasks HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n"
        "Authorization: Basic " +
        Base64Encode("alice:alice-password") +
        "\r\nContent-Type: application/json\r\nExpect: 100-continue\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n");
    const std::string interim = connection.ReadUntil("\r\n\r\n");
    // rfind with position 0 succeeds only when the answer starts with the status line.
    ASSERT_EQ(interim.rfind("HTTP/1.1 100", 0), 0u) << interim;
    // Half the body is sent, so the server is in the middle of reading when the signal comes.
    connection.Write(body.substr(0, body.size() / 2));

    kill(m_server->Pid(), SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls the log every 5 ms for up to 20 s, so the refusal check below starts only after the
    // server has begun stopping.
    while (m_server->LogText().find("stopping on SIGTERM") == std::string::npos) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << m_server->LogText();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // It takes no new connections once stopping...
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Refused(port)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // ...but finishes the one it was reading.
    connection.Write(body.substr(body.size() / 2));
    // The request asked for Connection: close, so ReadAll ends when the server closes after its
    // answer.
    std::string answer = connection.ReadAll();
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    int status = m_server->Terminate();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(m_server->LogText().find("stopped"), std::string::npos);

    // Restarting on the same data shows the body finished across the stop was stored.
    ASSERT_TRUE(m_server->Start(&why)) << why;
    auto tasks = Tasks(Client(*m_server, "alice", "alice-password")->Get("/v1/sync_many").body);
    EXPECT_EQ(tasks["in-flight"].sTitle, "Sent across the stop");
}

TEST_P(AdminTest, aStopEndsWithinItsTimeWhateverSlowClientsDo) {
    std::string why;
    ASSERT_TRUE(m_server->AddUser("alice", "alice@example.com", "alice-password", &why)) << why;
    // The crawl sends a byte every 100 ms, about 10 bytes per second, which is above the 1 byte
    // per second minimum, so the rate rule never drops it. The 100000-byte body would take about
    // 10000 s, so only the 1-second shutdown limit can end it.
    m_server->vOptions.insert(m_server->vOptions.end(),
                              {"--shutdown-seconds", "1", "--min-bytes-per-second", "1"});
    ASSERT_TRUE(m_server->Start(&why)) << why;

    // A post whose body crawls, a byte at a time, fast enough for the rate
    // this server asks, and a connection that idles.
    test::RawTls crawling;
    ASSERT_TRUE(crawling.Open(m_server->Port()));
    ASSERT_TRUE(crawling.Send(
        "POST /v1/tasks HTTP/1.1\r\nHost: localhost\r\nAuthorization: Basic " +
        Base64Encode("alice:alice-password") + "\r\nContent-Length: 100000\r\n\r\n{"));
    test::RawTls idle;
    ASSERT_TRUE(idle.Open(m_server->Port()));
    std::atomic<bool> stop{false};
    std::thread crawl([&] {
        while (!stop && crawling.Send(" "))
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });

    const auto start = std::chrono::steady_clock::now();
    // An empty result means the process was still running after 5000 ms.
    std::optional<int> status = m_server->TerminateWithin(5000);
    // The crawl stops only after the server is gone; a failed Send also ends its loop.
    stop = true;
    crawl.join();
    ASSERT_TRUE(status.has_value()) << "still running 5 s after SIGTERM";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count(),
              4000);
    EXPECT_NE(m_server->LogText().find("stopped"), std::string::npos);
}

TEST_P(AdminTest, loginLimitsSurviveARestartWithoutLockingTheOwnerOut) {
    std::string why;
    ASSERT_TRUE(m_server->AddUser("alice", "alice@example.com", "alice-password", &why)) << why;
    // With loopback as a trusted proxy, the X-Forwarded-For header gives the client address that
    // the limits count.
    m_server->vOptions.insert(m_server->vOptions.end(), {"--trusted-proxies", "127.0.0.1",
                                                         "--login-failures-per-account", "3"});
    ASSERT_TRUE(m_server->Start(&why)) << why;
    auto from = [&](const std::string& password, const std::string& address) {
        return Client(*m_server, "alice", password)
            ->Get("/v1/settings", {{"X-Forwarded-For", address}})
            .status;
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(from("guess", "203.0.113.5"), 401);
    // After three failures from that address, even the right password gets 429 there.
    EXPECT_EQ(from("alice-password", "203.0.113.5"), 429);

    EXPECT_EQ(m_server->Terminate(), 0);
    ASSERT_TRUE(m_server->Start(&why)) << why;
    // The guessing address stays blocked; the owner elsewhere gets in.
    EXPECT_EQ(from("alice-password", "203.0.113.5"), 429);
    EXPECT_EQ(from("alice-password", "198.51.100.20"), 200);
}

TEST_P(AdminTest, initWritesTheDatabaseSettingsItWasGiven) {
    if (GetParam() != "postgresql") GTEST_SKIP() << "only PostgreSQL needs settings of its own";
    std::string why;
    auto fresh = std::make_unique<test::ServerProcess>(m_dir.File("fresh"), m_certificates);
    // The options are given only for init; after that, the settings file must carry them.
    fresh->vOptions = {"--storage", "postgresql", "--postgres", m_location.sPostgresInfo};
    ASSERT_TRUE(fresh->Init(&why)) << why;
    // From here on the settings file alone names the database.
    fresh->vOptions.clear();
    ASSERT_TRUE(fresh->AddUser("carol", "carol@example.com", "carol-password", &why)) << why;
    ASSERT_TRUE(fresh->Start(&why)) << why;
    EXPECT_EQ(Client(*fresh, "carol", "carol-password")->Get("/v1/settings").status, 200);
    EXPECT_NE(fresh->LogText().find("storage: postgresql"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat((fresh->DataDir() + "/wexo-server.conf").c_str(), &st), 0);
    // Only the owner may read or write the settings file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_P(AdminTest, theLogGivesEachRequestItsOwnLineAsItCame) {
    std::string why;
    ASSERT_TRUE(m_server->AddUser("alice", "alice@example.com", "alice-password", &why)) << why;
    ASSERT_TRUE(m_server->Start(&why)) << why;
    auto alice = Client(*m_server, "alice", "alice-password");
    EXPECT_EQ(alice->Get("/v1/settings").status, 200);
    // A path that would close the quotes of its log line and add its own.
    EXPECT_EQ(alice->Get("/v1/x%22%20200%20forged%5C").status, 404);
    // Requests that are not HTTP.
    for (const char* garbage : {"HELLO\r\n\r\n", "GET /v1/settings HTTP/9.9\r\n\r\n"}) {
        test::RawTls bad;
        ASSERT_TRUE(bad.Open(m_server->Port()));
        ASSERT_TRUE(bad.Send(garbage));
        EXPECT_EQ(test::AnswerStatus(bad.ReadAnswer(5000)), 400);
    }
    EXPECT_EQ(m_server->Terminate(), 0);

    const std::string log = m_server->LogText();
    EXPECT_NE(log.find("\"GET /v1/settings\" 200"), std::string::npos) << log;
    // In the log the quote appears as \" and the backslash as \\, so the forged text stays inside
    // one quoted field.
    EXPECT_NE(log.find("\"GET /v1/x\\\" 200 forged\\\\\" 404"), std::string::npos) << log;
    std::size_t malformed = 0;
    // Counts every line logged with "-" in place of a request, which marks a head that could not
    // be parsed; there must be one for each of the two garbage requests.
    for (std::size_t at = log.find("\"-\" 400"); at != std::string::npos;
         at = log.find("\"-\" 400", at + 1))
        ++malformed;
    EXPECT_EQ(malformed, 2u) << log;
}

TEST_P(AdminTest, aSecondServerOnTheSamePortFailsInsteadOfSharingIt) {
    std::string why;
    ASSERT_TRUE(m_server->Start(&why)) << why;
    auto second = NewServer("second");
    second->vOptions.insert(second->vOptions.end(), {"--port", std::to_string(m_server->Port())});
    // The start must fail and name the address, rather than both processes listening on one port.
    EXPECT_FALSE(second->Start(&why));
    EXPECT_NE(why.find("cannot listen on 127.0.0.1:" + std::to_string(m_server->Port())),
              std::string::npos)
        << why;
}

TEST_P(AdminTest, badSettingsAreReportedAtStart) {
    std::string output;
    // Exit code 2 marks an unknown setting, a malformed value or an unknown command; 1 marks a
    // file that cannot be used.
    EXPECT_EQ(m_server->Run({"serve", "--colour", "blue"}, &output), 2);
    EXPECT_NE(output.find("unknown setting \"colour\""), std::string::npos) << output;
    EXPECT_EQ(m_server->Run({"serve", "--workers", "many"}, &output), 2);
    EXPECT_NE(output.find("\"workers\" must be a whole number"), std::string::npos) << output;
    EXPECT_EQ(m_server->Run({"serve", "--cert", m_dir.File("missing.pem")}, &output), 1);
    EXPECT_NE(output.find("cannot use the certificate file"), std::string::npos) << output;
    EXPECT_EQ(m_server->Run({"serve", "--key", m_certificates.sCaFile}, &output), 1);
    EXPECT_NE(output.find("key"), std::string::npos) << output;
    EXPECT_EQ(m_server->Run({"launch"}, &output), 2);
    EXPECT_NE(output.find("unknown command"), std::string::npos) << output;
}

TEST_P(AdminTest, injectedFaultsAnswerForTheServerWhenAsked) {
    std::string why;
    ASSERT_TRUE(m_server->AddUser("alice", "alice@example.com", "alice-password", &why)) << why;
    const std::string faults = m_dir.File("faults");
    // Each line gives a method, a path and an action, with times= limiting how often the action
    // fires. The line starting with # is skipped.
    test::WriteFile(faults,
                    "# for the client's tests\n"
                    "GET /v1/sync_many status 500 times=1\n"
                    "GET /v1/settings garbage\n"
                    "POST /v1/tasks cut times=1\n");
    m_server->vOptions.insert(m_server->vOptions.end(), {"--faults", faults});
    ASSERT_TRUE(m_server->Start(&why)) << why;
    auto alice = Client(*m_server, "alice", "alice-password");

    EXPECT_EQ(alice->Get("/v1/sync_many").status, 500);
    EXPECT_EQ(alice->Get("/v1/sync_many").status, 200);
    auto garbage = alice->Get("/v1/settings");
    // "garbage" keeps status 200 but gives a body that is not JSON.
    EXPECT_EQ(garbage.status, 200);
    Json::Value ignored;
    EXPECT_FALSE(ParseJson(garbage.body, ignored));
    auto cut = alice->Post("/v1/tasks", TaskBody("t1", "Cut off"));
    // "cut" ends the connection with no answer, which the client reports as status -1.
    EXPECT_EQ(cut.status, -1) << cut.body;
    // Sending the same id again succeeds once the single cut has been used up.
    EXPECT_EQ(alice->Post("/v1/tasks", TaskBody("t1", "Sent again")).status, 200);

    // A changed file counts from the next request on.
    test::WriteFile(faults, "GET /v1/sync_many status 503\n");
    EXPECT_EQ(alice->Get("/v1/sync_many").status, 503);
    EXPECT_EQ(alice->Get("/v1/settings").status, 200);
}

TEST_P(AdminTest, releasesAreSignedWithTheKeyAndOfferedUnderThePublicAddress) {
    std::string output;
    test::WriteFile(m_dir.File("wexo"), "a newer build");
    // Adding a release fails until public_url is set, and then until a key exists; each error
    // names the step that is missing.
    EXPECT_EQ(m_server->Run({"release", "add", m_dir.File("wexo"), "--version", "1.0.0"}, &output),
              1);
    EXPECT_NE(output.find("set public_url"), std::string::npos) << output;
    test::WriteFile(m_server->DataDir() + "/wexo-server.conf",
                    test::ReadFile(m_server->DataDir() + "/wexo-server.conf") +
                        "public_url = https://tasks.example.com/\n");
    EXPECT_EQ(m_server->Run({"release", "add", m_dir.File("wexo"), "--version", "1.0.0"}, &output),
              1);
    EXPECT_NE(output.find("release keygen"), std::string::npos) << output;

    ASSERT_EQ(m_server->Run({"release", "keygen"}, &output), 0) << output;
    const std::string publicKey = test::ReadFile(m_server->DataDir() + "/release-key.pub");
    EXPECT_EQ(Base64Decode(publicKey).size(), 32u);
    EXPECT_NE(output.find(publicKey), std::string::npos) << output;
    // A second keygen fails and leaves the existing public key unchanged.
    EXPECT_EQ(m_server->Run({"release", "keygen"}, &output), 1);
    EXPECT_EQ(test::ReadFile(m_server->DataDir() + "/release-key.pub"), publicKey);

    EXPECT_EQ(m_server->Run({"release", "add", m_dir.File("wexo"), "--version", "1.0.0"}, &output),
              0)
        << output;
    EXPECT_EQ(m_server->Run({"release", "add", m_dir.File("wexo"), "--version", "1.0.0"}, &output),
              1);
    EXPECT_NE(output.find("released already"), std::string::npos) << output;
    // Each malformed release command exits with 1 and prints the release usage.
    for (const std::vector<std::string>& wrong : {std::vector<std::string>{"release"},
                                                  {"release", "add", m_dir.File("wexo")},
                                                  {"release", "keygen", "--version", "2.0.0"},
                                                  {"release", "remove", "1.0.0"}}) {
        EXPECT_EQ(m_server->Run(wrong, &output), 1);
        EXPECT_NE(output.find("usage: wexo-server release"), std::string::npos) << output;
    }

    std::string why;
    ASSERT_TRUE(m_server->Start(&why)) << why;
    test::TestClient client(m_server->Port(), m_certificates.sCaFile);
    // Asks for an update from 0.9.0, which is older than the release added as 1.0.0.
    auto answer = client.Get("/agent/windows/update?lang=en&v=0.9.0");
    ASSERT_EQ(answer.status, 200);
    Json::Value offer;
    ASSERT_TRUE(ParseJson(answer.body, offer)) << answer.body;
    // The offer's address is built from public_url followed by releases/wexo-<version>, and that
    // path serves the file that was added.
    EXPECT_EQ(offer["update_url"].asString(), "https://tasks.example.com/releases/wexo-1.0.0");
    EXPECT_EQ(offer["version"].asString(), "1.0.0");
    // The offer carries 64 hex characters of SHA-256 and a 64-byte signature.
    EXPECT_EQ(offer["sha256"].asString().size(), 64u);
    EXPECT_EQ(Base64Decode(offer["signature"].asString()).size(), 64u);
    EXPECT_EQ(client.Get("/releases/wexo-1.0.0").body, "a newer build");
    EXPECT_EQ(m_server->Terminate(), 0);
}

// As in the other suites, each test runs once per storage backend.
INSTANTIATE_TEST_SUITE_P(Backends, AdminTest, ::testing::ValuesIn(test::StorageBackends()),
                         ProcessBackendName);

}  // namespace
}  // namespace wexo::server
