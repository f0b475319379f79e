/*
 * Gives each parameterised API test a fresh service on the storage backend named by its parameter.
 * SetUp makes the storage location, or skips the test when that backend can't be prepared. It then
 * lets a subclass adjust the server through Configure, starts the server and adds the accounts
 * alice and bob, and TearDown stops it. Clients are made per call, pointed at the server's port
 * and trusting its CA file, so one test can act as several devices of one account. The clock is
 * installed for the whole fixture, so tests advance m_clock to move the times the server writes.
 */
#pragma once

#include <gtest/gtest.h>
#include <json/value.h>

#include <memory>
#include <string>

#include "base/clock.h"
#include "servertest/test_client.h"
#include "servertest/test_clock.h"
#include "servertest/test_server.h"
#include "store/records.h"
#include "wire/json_values.h"
#include "wire/record_writers.h"

namespace wexo::server {

// A running service on one backend (the test's parameter), its clock in the
// test's hand, and the accounts alice and bob.
class ApiTest : public ::testing::TestWithParam<std::string> {
protected:
    static constexpr UnixTime kStart = 1700000000;  // 2023-11-14 22:13:20 UTC

    // Settings a test wants before the server starts.
    virtual void Configure(test::TestServer&) {}

    // Configure runs after the storage location exists and before Start, the only point where
    // server settings can still be set; a failed ASSERT here ends SetUp and the test body does not
    // run.
    void SetUp() override {
        std::string skip;
        // When the backend can't be prepared here, the test is reported as skipped with the reason
        // rather than failed.
        if (!test::MakeStorageLocation(GetParam(), m_dir, m_location, &skip)) GTEST_SKIP() << skip;
        Configure(m_server);
        std::string why;
        ASSERT_TRUE(m_server.Start(m_location, &why)) << why;
        ASSERT_TRUE(m_server.AddAccount("alice", "alice-password"));
        ASSERT_TRUE(m_server.AddAccount("bob", "bob-password"));
    }

    void TearDown() override { m_server.Stop(); }

    // An empty login gives a client that sends no credentials.
    std::unique_ptr<test::TestClient> Client(const std::string& login = "",
                                             const std::string& password = "") {
        auto client =
            std::make_unique<test::TestClient>(m_server.Port(), m_server.Certificates().sCaFile);
        if (!login.empty()) client->SetCredentials(login, password);
        return client;
    }

    std::unique_ptr<test::TestClient> Alice() { return Client("alice", "alice-password"); }
    std::unique_ptr<test::TestClient> Bob() { return Client("bob", "bob-password"); }

    // A body that isn't JSON fails the test through EXPECT but still returns, so callers go on
    // with whatever value the failed parse left.
    static Json::Value Parse(const std::string& body) {
        Json::Value value;
        EXPECT_TRUE(ParseJson(body, value)) << body;
        return value;
    }

    // The task as the desktop client writes it.
    static std::string TaskBody(const TaskRecord& task) { return TaskToJson(task); }

    // Only id, title, attribute and the two timestamps are set; created and updated lie before
    // kStart, so a kStart in an answer was stamped by the server's clock, not taken from this
    // record.
    static TaskRecord SimpleTask(const std::string& id, const std::string& title) {
        TaskRecord t;
        t.sId = id;
        t.sTitle = title;
        t.sAttribute = "inbox";
        t.tCreated = 1690000000;
        t.tUpdated = 1690000000;
        return t;
    }

    // Members are built in this order and destroyed in reverse: the clock exists before
    // m_scopedClock takes it, and the server is destroyed before the directory it stored in.
    test::SharedClock m_clock{kStart};
    ScopedClock m_scopedClock{m_clock};
    test::TempDir m_dir;
    test::StorageLocation m_location;
    test::TestServer m_server;
};

// Each instantiated test is named after its backend string, so that string must be usable as a
// gtest name.
inline std::string BackendName(const ::testing::TestParamInfo<std::string>& param) {
    return param.param;
}

}  // namespace wexo::server
