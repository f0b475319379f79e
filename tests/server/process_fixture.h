/*
 * Gives each parameterised test a temp directory, a storage location for the backend named by the
 * parameter, test certificates and one server process that has already been initialised. Tests
 * then call AddUser and Start on m_server, open clients with Client, and start extra servers on
 * the same storage with NewServer. TaskBody and Tasks build and read the task JSON those clients
 * send and receive. Everything a test creates lives under m_dir, so the server files, certificates
 * and storage sit together for one run.
 */
#pragma once

#include <gtest/gtest.h>
#include <json/value.h>
#include <signal.h>

#include <memory>
#include <string>

#include "servertest/server_process.h"
#include "servertest/test_ca.h"
#include "servertest/test_client.h"
#include "servertest/test_storage.h"
#include "store/records.h"
#include "testsupport/temp_dir.h"
#include "wire/json_values.h"
#include "wire/record_readers.h"
#include "wire/record_writers.h"

namespace wexo::server {

// A wexo-server process on the test's backend, run as its administrator
// would: init, adduser, serve.
class ProcessTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // A server that closes a connection must fail a test, not end it.
        signal(SIGPIPE, SIG_IGN);
        std::string skip;
        // A backend that cannot be set up here, for example because no database is reachable,
        // skips the test with the reason from MakeStorageLocation instead of failing it.
        if (!test::MakeStorageLocation(GetParam(), m_dir, m_location, &skip)) GTEST_SKIP() << skip;
        std::string why;
        ASSERT_TRUE(test::MakeTestCertificates(m_dir.Path(), m_certificates, &why)) << why;
        m_server = NewServer("server");
        ASSERT_TRUE(m_server->Init(&why)) << why;
    }

    // Every server made here shares m_certificates and m_location, so a second process on
    // PostgreSQL reaches the same database as m_server. Other backends get no storage options.
    std::unique_ptr<test::ServerProcess> NewServer(const std::string& name) {
        auto server = std::make_unique<test::ServerProcess>(m_dir.File(name), m_certificates);
        if (m_location.sBackend == "postgresql")
            server->vOptions = {"--storage", "postgresql", "--postgres", m_location.sPostgresInfo};
        return server;
    }

    std::unique_ptr<test::TestClient> Client(const test::ServerProcess& server,
                                             const std::string& login,
                                             const std::string& password) {
        // The client trusts the test CA file and connects to the port the given server reports.
        // Call it only after SetUp has made the certificates.
        auto client = std::make_unique<test::TestClient>(server.Port(), m_certificates.sCaFile);
        client->SetCredentials(login, password);
        return client;
    }

    // Builds the JSON for one task with only id, title and tags set, by the same TaskToJson the
    // rest of the code uses.
    static std::string TaskBody(const std::string& id, const std::string& title,
                                const std::vector<std::string>& tags = {}) {
        TaskRecord t;
        t.sId = id;
        t.sTitle = title;
        t.vTags = tags;
        return TaskToJson(t);
    }

    // Every task of the answer, by id (with repeat_no, which these tests
    // leave empty); fails the test on a key seen twice.
    static std::map<std::string, TaskRecord> Tasks(const std::string& body) {
        Json::Value answer;
        EXPECT_TRUE(ParseJson(body, answer));
        std::map<std::string, TaskRecord> tasks;
        for (const Json::Value& entry : SyncEntries(answer, "tasks")) {
            WireTask task = ReadTaskEntry(entry);
            EXPECT_EQ(tasks.count(task.task.sId), 0u) << "twice in one answer: " << task.task.sId;
            tasks[task.task.sId] = task.task;
        }
        return tasks;
    }

    test::TempDir m_dir;
    test::StorageLocation m_location;
    test::TestCertificates m_certificates;
    std::unique_ptr<test::ServerProcess> m_server;
};

// Names each instantiated test after its backend string, such as postgresql.
inline std::string ProcessBackendName(const ::testing::TestParamInfo<std::string>& param) {
    return param.param;
}

}  // namespace wexo::server
