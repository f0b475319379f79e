// wexo-server under load: killed outright, raced by clients, and several
// processes on one database.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "process_fixture.h"

namespace wexo::server {
namespace {

using LoadTest = ProcessTest;

// Four writers post new tasks until the server dies. The test then restarts it on the same storage
// and checks that each task that got a 200 came back with its title.
TEST_P(LoadTest, aServerKilledUnderLoadKeepsEveryTaskItAnswered200For) {
    std::string why;
    ASSERT_TRUE(m_server->AddUser("alice", "alice@example.com", "alice-password", &why)) << why;
    ASSERT_TRUE(m_server->Start(&why)) << why;

    std::mutex mutex;
    std::condition_variable progressed;
    std::set<std::string> acknowledged;
    // Set just before the kill so that a writer can tell a refusal caused by the kill from one
    // that happened while the server was up.
    std::atomic<bool> killed{false};
    // Counts non-200 replies seen while killed was still false, when the server should have
    // accepted every post.
    std::atomic<int> refusedBeforeKill{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([&, w] {
            auto client = Client(*m_server, "alice", "alice-password");
            // Loops without a bound. The only exit is the first non-200 reply after killed is set,
            // so each writer ends once the killed server stops answering.
            for (int i = 0;; ++i) {
                std::string id = "w" + std::to_string(w) + "-" + std::to_string(i);
                auto reply = client->Post("/v1/tasks", TaskBody(id, "Task " + id));
                if (reply.status == 200) {
                    std::lock_guard lock(mutex);
                    acknowledged.insert(id);
                    progressed.notify_all();
                } else if (killed) {
                    return;
                } else {
                    ++refusedBeforeKill;
                }
            }
        });
    }
    {
        std::unique_lock lock(mutex);
        // Waits up to 60 seconds for 200 acknowledged tasks, which makes sure the kill lands while
        // writes are in flight.
        ASSERT_TRUE(progressed.wait_for(lock, std::chrono::seconds(60),
                                        [&] { return acknowledged.size() >= 200; }));
    }
    // killed must be set before Kill, or a writer whose post fails because of the kill would count
    // it as refused before the kill.
    killed = true;
    m_server->Kill();
    for (auto& t : writers) t.join();
    EXPECT_EQ(refusedBeforeKill.load(), 0);

    // Restarts on the same storage. A task is missing if its id is absent or its title differs
    // from what was posted.
    ASSERT_TRUE(m_server->Start(&why)) << why;
    auto tasks = Tasks(Client(*m_server, "alice", "alice-password")->Get("/v1/sync_many").body);
    std::size_t missing = 0;
    for (const std::string& id : acknowledged) {
        auto it = tasks.find(id);
        if (it == tasks.end() || it->second.sTitle != "Task " + id) ++missing;
    }
    EXPECT_EQ(missing, 0u) << "of " << acknowledged.size() << " answered with 200";
}

// Writers post every task twice (a first and a final version) while pullers
// keep asking for what changed since their last answer. In the end every
// puller holds the final version of every task, and no answer holds a task
// twice.
void RaceWritersAndPullers(const std::vector<test::ServerProcess*>& servers,
                           const std::string& caFile, int tasksPerWriter) {
    constexpr int kWriters = 3;
    constexpr int kPullers = 2;
    // Client i talks to servers[i % count]. With two servers, writers 0, 1 and 2 use servers 0, 1
    // and 0, and pullers 0 and 1 use clients 1 and 2, so servers 1 and 0.
    auto client = [&](std::size_t i) {
        auto c = std::make_unique<test::TestClient>(servers[i % servers.size()]->Port(), caFile);
        c->SetCredentials("alice", "alice-password");
        return c;
    };
    // Pullers read this to know when all writers are done.
    std::atomic<int> writersLeft{kWriters};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&, w] {
            auto c = client(static_cast<std::size_t>(w));
            for (int i = 0; i < tasksPerWriter; ++i) {
                std::string id = "w" + std::to_string(w) + "-" + std::to_string(i);
                for (const char* version : {"first", "final"}) {
                    TaskRecord t;
                    t.sId = id;
                    t.sTitle = std::string(version) + " " + id;
                    t.vTags = {"shared", "w" + std::to_string(w)};
                    // i % 3 spreads tasks over three projects, so every project exists only when
                    // tasksPerWriter is at least 3.
                    t.sProject = "Project " + std::to_string(i % 3);
                    if (c->Post("/v1/tasks", TaskToJson(t)).status != 200) ++failures;
                }
            }
            --writersLeft;
        });
    }
    std::vector<std::map<std::string, std::string>> seen(kPullers);
    for (int p = 0; p < kPullers; ++p) {
        threads.emplace_back([&, p] {
            auto c = client(static_cast<std::size_t>(p + 1));
            std::string mark;
            bool last = false;
            while (!last) {
                // last is read before the request, so each puller makes one more full pull after
                // every writer has finished. That last answer must show all final titles.
                last = writersLeft.load() == 0;
                auto reply = c->Get(
                    "/v1/sync_many" +
                    (mark.empty() ? ""
                                  : "?updated_after=" + httplib::detail::encode_query_param(mark)));
                if (reply.status != 200) {
                    ++failures;
                    continue;
                }
                Json::Value answer;
                ParseJson(reply.body, answer);
                std::set<std::string> inThisAnswer;
                for (const Json::Value& entry : SyncEntries(answer, "tasks")) {
                    std::string id = entry["id"].asString();
                    EXPECT_TRUE(inThisAnswer.insert(id).second) << "twice in one answer: " << id;
                    // A later answer overwrites an earlier title, so seen ends up with the newest
                    // version each puller was sent.
                    seen[static_cast<std::size_t>(p)][id] = entry["title"].asString();
                }
                mark = answer["server_time"].asString();
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);

    // A full pull with no mark, used as the stored state that all pullers must match.
    auto final = client(0)->Get("/v1/sync_many");
    ASSERT_EQ(final.status, 200);
    Json::Value answer;
    ASSERT_TRUE(ParseJson(final.body, answer));
    std::map<std::string, std::string> expected;
    // Expected state: w writers by tasksPerWriter ids, each with the title of its final version,
    // for example "final w2-0".
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < tasksPerWriter; ++i) {
            std::string id = "w" + std::to_string(w) + "-" + std::to_string(i);
            expected[id] = "final " + id;
        }
    std::map<std::string, std::string> stored;
    for (const Json::Value& entry : SyncEntries(answer, "tasks")) {
        EXPECT_EQ(stored.count(entry["id"].asString()), 0u);
        stored[entry["id"].asString()] = entry["title"].asString();
    }
    EXPECT_EQ(stored, expected);
    for (int p = 0; p < kPullers; ++p)
        EXPECT_EQ(seen[static_cast<std::size_t>(p)], expected) << "puller " << p;

    // Names made on demand by racing posts exist once each.
    std::multiset<std::string> tags;
    // Tags and projects are created on demand by posts that race one another, so a multiset shows
    // any name that was created twice.
    for (const Json::Value& entry : SyncEntries(answer, "tags"))
        tags.insert(entry["name"].asString());
    EXPECT_EQ(tags, (std::multiset<std::string>{"shared", "w0", "w1", "w2"}));
    std::multiset<std::string> projects;
    for (const Json::Value& entry : SyncEntries(answer, "projects"))
        projects.insert(entry["name"].asString());
    EXPECT_EQ(projects, (std::multiset<std::string>{"Project 0", "Project 1", "Project 2"}));
}

TEST_P(LoadTest, clientsPostingWhileOthersPullLoseAndDoubleNothing) {
    std::string why;
    ASSERT_TRUE(m_server->AddUser("alice", "alice@example.com", "alice-password", &why)) << why;
    ASSERT_TRUE(m_server->Start(&why)) << why;
    // Forty tasks per writer, each posted twice, gives 3 × 40 × 2 = 240 posts against one server.
    RaceWritersAndPullers({m_server.get()}, m_certificates.sCaFile, 40);
}

using SharedDatabaseTest = ProcessTest;

// Several servers behind a load balancer on one PostgreSQL: a client's
// requests land on any of them.
TEST_P(SharedDatabaseTest, serversOnOneDatabaseActAsOne) {
    std::string why;
    ASSERT_TRUE(m_server->AddUser("alice", "alice@example.com", "alice-password", &why)) << why;
    ASSERT_TRUE(m_server->Start(&why)) << why;
    auto second = NewServer("second");
    ASSERT_TRUE(second->Init(&why)) << why;
    ASSERT_TRUE(second->Start(&why)) << why;

    // With two servers, writers and pullers are spread over both as client() chooses, so a puller
    // often reads changes written through the other process.
    RaceWritersAndPullers({m_server.get(), second.get()}, m_certificates.sCaFile, 30);

    // One name, asked for on both servers at once: one account.
    std::atomic<int> created{0};
    std::atomic<int> taken{0};
    std::vector<std::thread> racers;
    for (test::ServerProcess* server : {m_server.get(), second.get()}) {
        racers.emplace_back([&, server] {
            test::TestClient browser(server->Port(), m_certificates.sCaFile);
            auto page = browser.Get("/register");
            std::string cookie = page.Header("Set-Cookie");
            // Keeps only name=value from the Set-Cookie header. The token is the part after '=',
            // sent back both as the csrf field and in the Cookie header.
            cookie = cookie.substr(0, cookie.find(';'));
            std::string token = cookie.substr(cookie.find('=') + 1);
            auto reply = browser.Post("/register",
                                      "csrf=" + httplib::detail::encode_query_param(token) +
                                          "&username=zoe&email=zoe%40example.com"
                                          "&password=zoe-password&password_again=zoe-password",
                                      "application/x-www-form-urlencoded", {{"Cookie", cookie}});
            // Replies other than 200 and 409 are counted in neither, so the two checks below also
            // fail on any other outcome.
            if (reply.status == 200) ++created;
            if (reply.status == 409) ++taken;
        });
    }
    for (auto& t : racers) t.join();
    EXPECT_EQ(created.load(), 1);
    EXPECT_EQ(taken.load(), 1);
    // Known to both.
    for (test::ServerProcess* server : {m_server.get(), second.get()})
        EXPECT_EQ(Client(*server, "zoe", "zoe-password")->Get("/v1/settings").status, 200);
}

// LoadTest runs once for each backend that test::StorageBackends lists. SharedDatabaseTest runs
// only on postgresql, because it needs one database shared by two processes.
INSTANTIATE_TEST_SUITE_P(Backends, LoadTest, ::testing::ValuesIn(test::StorageBackends()),
                         ProcessBackendName);
INSTANTIATE_TEST_SUITE_P(Postgresql, SharedDatabaseTest,
                         ::testing::Values(std::string("postgresql")), ProcessBackendName);

}  // namespace
}  // namespace wexo::server
