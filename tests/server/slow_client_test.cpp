// Clients that are slow on purpose, or only many: every request has its
// deadlines, connections are capped per address, and idle ones make room,
// while a normal client keeps getting its answers at once.
#include <atomic>
#include <chrono>
#include <thread>

#include "api_fixture.h"
#include "base/base64.h"
#include "servertest/raw_tls.h"

namespace wexo::server {
namespace {

using Clock = std::chrono::steady_clock;

long long MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::string AliceAuthorization() {
    return "Authorization: Basic " + Base64Encode("alice:alice-password") + "\r\n";
}

// Loopback addresses of their own, so that the cap per address is not what
// the test runs into.
std::string Address(int n) {
    return "127.0.0." + std::to_string(10 + n);
}

class SlowClientTest : public ApiTest {
protected:
    void Configure(test::TestServer& server) override {
        server.http.nHandshakeSeconds = 1;
        server.http.nHeaderSeconds = 1;
        server.http.nKeepAliveSeconds = 1;
        server.http.nMinBytesPerSecond = 200;
    }

    // A task the test can look for afterwards.
    bool Stored(const std::string& id) {
        auto all = Alice()->Get("/v1/sync_many");
        EXPECT_EQ(all.status, 200);
        return all.body.find("\"" + id + "\"") != std::string::npos;
    }
};

TEST_P(SlowClientTest, aNormalClientIsAnsweredWhileTwoHundredConnectionsDribble) {
    // Given 200 connections that send a request's head one byte at a time
    std::vector<std::unique_ptr<test::RawTls>> dribblers;
    for (int i = 0; i < 200; ++i) {
        auto connection = std::make_unique<test::RawTls>();
        ASSERT_TRUE(connection->Open(m_server.Port(), Address(i % 4))) << i;
        dribblers.push_back(std::move(connection));
    }
    const std::string head =
        "GET /v1/settings HTTP/1.1\r\nHost: localhost\r\nX-Slow: " + std::string(4096, 'x');
    std::atomic<bool> stop{false};
    std::thread dribble([&] {
        for (std::size_t at = 0; !stop && at < head.size(); ++at) {
            for (auto& connection : dribblers) connection->Send(head.substr(at, 1));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });

    // When a device syncs meanwhile, then each of its requests is answered
    // within a second
    auto alice = Alice();
    long long slowest = 0;
    const auto start = Clock::now();
    while (MillisecondsSince(start) < 800) {
        const auto asked = Clock::now();
        auto reply = alice->Get("/v1/settings");
        slowest = std::max(slowest, MillisecondsSince(asked));
        if (reply.status != 200) {
            ADD_FAILURE() << "no answer: " << reply.error;
            break;
        }
    }
    stop = true;
    dribble.join();
    EXPECT_LT(slowest, 1000);

    // And the dribblers are cut once their head's deadline has passed
    for (auto& connection : dribblers) EXPECT_TRUE(connection->ClosedWithin(5000));
}

TEST_P(SlowClientTest, aHeadThatStopsHalfWayIsCutAtItsDeadline) {
    test::RawTls connection;
    ASSERT_TRUE(connection.Open(m_server.Port()));
    const auto start = Clock::now();
    ASSERT_TRUE(connection.Send("GET /v1/settings HTTP/1.1\r\nHost: localhost\r\n"));
    EXPECT_TRUE(connection.ClosedWithin(5000));
    EXPECT_GE(MillisecondsSince(start), 900);
}

TEST_P(SlowClientTest, connectionsThatSayNothingAreClosed) {
    // No TLS at all: the handshake's deadline. TLS, then no request: the
    // idle deadline.
    test::RawTls silent;
    ASSERT_TRUE(silent.Connect(m_server.Port()));
    test::RawTls idle;
    ASSERT_TRUE(idle.Open(m_server.Port()));
    EXPECT_TRUE(silent.ClosedWithin(4000));
    EXPECT_TRUE(idle.ClosedWithin(4000));
}

TEST_P(SlowClientTest, aBodyThatFallsBelowTheRateIsCutAndNothingIsStored) {
    TaskRecord task = SimpleTask("crawling", "Sent too slowly");
    task.sNotes.assign(2000, 'n');
    const std::string body = TaskBody(task);
    test::RawTls connection;
    ASSERT_TRUE(connection.Open(m_server.Port()));
    ASSERT_TRUE(connection.Send(
        "POST /v1/tasks HTTP/1.1\r\nHost: localhost\r\n" + AliceAuthorization() +
        "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n\r\n"));
    // 20 bytes a second where 200 are asked for.
    bool closed = false;
    const auto start = Clock::now();
    for (std::size_t at = 0; at < body.size() && !closed; ++at) {
        connection.Send(body.substr(at, 1));
        closed = connection.ClosedWithin(50);
        ASSERT_LT(MillisecondsSince(start), 8000) << "still reading at byte " << at;
    }
    EXPECT_TRUE(closed);
    EXPECT_FALSE(Stored("crawling"));
}

TEST_P(SlowClientTest, aBodyThatKeepsThePaceIsTakenHoweverLongItTakes) {
    TaskRecord task = SimpleTask("steady", "Sent at a fair pace");
    task.sNotes.assign(1300, 'n');
    const std::string body = TaskBody(task);
    test::RawTls connection;
    ASSERT_TRUE(connection.Open(m_server.Port()));
    ASSERT_TRUE(connection.Send("POST /v1/tasks HTTP/1.1\r\nHost: localhost\r\n" +
                                AliceAuthorization() +
                                "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n"));
    // 1,000 bytes a second for one and a half seconds: longer than the
    // head's deadline, above the rate.
    for (std::size_t at = 0; at < body.size(); at += 100) {
        ASSERT_TRUE(connection.Send(body.substr(at, 100)));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(test::AnswerStatus(connection.ReadAnswer(5000)), 200);
    EXPECT_TRUE(Stored("steady"));
}

class CrowdTest : public ApiTest {
protected:
    void Configure(test::TestServer& server) override {
        server.http.nMaxConnections = 24;
        server.http.nConnectionsPerAddress = 6;
        server.http.nKeepAliveSeconds = 60;
    }
};

TEST_P(CrowdTest, oneAddressGetsOnlySoManyConnections) {
    std::vector<std::unique_ptr<test::RawTls>> held;
    for (int i = 0; i < 6; ++i) {
        held.push_back(std::make_unique<test::RawTls>());
        ASSERT_TRUE(held.back()->Open(m_server.Port(), "127.0.0.40")) << i;
    }
    // The seventh from there is closed before its handshake...
    test::RawTls seventh;
    ASSERT_TRUE(seventh.Connect(m_server.Port(), "127.0.0.40"));
    EXPECT_FALSE(seventh.Handshake());
    // ...while other addresses are served.
    test::RawTls other;
    EXPECT_TRUE(other.Open(m_server.Port(), "127.0.0.41"));
    EXPECT_EQ(Alice()->Get("/v1/settings").status, 200);

    // Once one of the six ends, there is room again.
    held.pop_back();
    const auto start = Clock::now();
    bool admitted = false;
    while (!admitted && MillisecondsSince(start) < 5000) {
        test::RawTls again;
        admitted = again.Open(m_server.Port(), "127.0.0.40");
    }
    EXPECT_TRUE(admitted);
}

TEST_P(CrowdTest, whenConnectionsRunShortIdleOnesMakeRoom) {
    // Given connections that idle after their handshake, kept alive for a
    // minute while the server has room
    std::vector<std::unique_ptr<test::RawTls>> idle;
    for (int i = 0; i < 15; ++i) {
        idle.push_back(std::make_unique<test::RawTls>());
        ASSERT_TRUE(idle.back()->Open(m_server.Port(), Address(i % 3))) << i;
    }
    EXPECT_FALSE(idle.front()->ClosedWithin(300));

    // When three quarters of the connections are taken
    std::vector<std::unique_ptr<test::RawTls>> more;
    for (int i = 0; i < 4; ++i) {
        more.push_back(std::make_unique<test::RawTls>());
        ASSERT_TRUE(more.back()->Open(m_server.Port(), Address(3))) << i;
    }

    // Then the idle ones are closed within seconds, and requests still go
    // through
    for (auto& connection : idle) EXPECT_TRUE(connection->ClosedWithin(3000));
    EXPECT_EQ(Alice()->Get("/v1/settings").status, 200);
}

INSTANTIATE_TEST_SUITE_P(Backends, SlowClientTest, ::testing::ValuesIn(test::StorageBackends()),
                         BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, CrowdTest, ::testing::ValuesIn(test::StorageBackends()),
                         BackendName);

}  // namespace
}  // namespace wexo::server
