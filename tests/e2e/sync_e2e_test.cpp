// Two devices of one account, each a wexo-cli on its own data folder, and a
// real wexo-server between them.
#include <gtest/gtest.h>

#include <signal.h>
#include <filesystem>

#include <random>

#include "device.h"
#include "servertest/process.h"
#include "servertest/test_client.h"
#include "store/task_store.h"
#include "testsupport/sql_probe.h"

using wexo::test::ProcessResult;
using wexo::test::ServerProcess;
using wexo::test::TempDir;
using wexo::test::TestCertificates;
using Strings = std::vector<std::string>;

namespace {

// One server for the suite; each test works with accounts of its own.
class SyncE2E : public testing::Test {
protected:
    // The faults file exists, empty, before the server starts with --faults pointing at it; tests
    // rewrite it to make the server misbehave and clear it again.
    static void SetUpTestSuite() {
        s_dir = new TempDir;
        std::string why;
        s_certs = new TestCertificates;
        std::filesystem::create_directories(s_dir->File("pki"));
        ASSERT_TRUE(wexo::test::MakeTestCertificates(s_dir->File("pki"), *s_certs, &why)) << why;
        s_faults = s_dir->File("faults");
        wexo::test::WriteFile(s_faults, "");
        s_server = new ServerProcess(s_dir->File("server"), *s_certs);
        s_server->vOptions = {"--faults", s_faults};
        ASSERT_TRUE(s_server->Init(&why)) << why;
        ASSERT_TRUE(s_server->Start(&why)) << why;
    }
    // Objects go in reverse order of creation: the server before the certificates and folder it
    // uses.
    static void TearDownTestSuite() {
        delete s_server;
        delete s_certs;
        delete s_dir;
    }
    // Clearing the faults here means a test that fails half way leaves no fault for the next one.
    void TearDown() override { SetFaults(""); }

    // A fresh account and two devices logged in to it.
    void TwoDevices(const std::string& user) {
        // The server is shared, so each test passes a user name of its own; the password is always
        // pw-<user>-secret.
        std::string why;
        ASSERT_TRUE(s_server->AddUser(user, user + "@example.com", "pw-" + user + "-secret", &why))
            << why;
        // Both devices live in the test's own folder, under the names a and b.
        a = std::make_unique<Device>(dir.Path(), "a", s_server->Port(), s_certs->sCaFile);
        b = std::make_unique<Device>(dir.Path(), "b", s_server->Port(), s_certs->sCaFile);
        a->Login(user, "pw-" + user + "-secret");
        b->Login(user, "pw-" + user + "-secret");
    }

    static void SetFaults(const std::string& text) { wexo::test::WriteFile(s_faults, text); }

    // Reads rows straight from the device's current database file, past the command line.
    static std::vector<SProperty> Rows(const Device& device, const std::string& sql) {
        return wexo::test::SqlProbe(device.DataDir() + "/" + kCurrentDbFile).Rows(sql);
    }

    static TempDir* s_dir;
    static TestCertificates* s_certs;
    static ServerProcess* s_server;
    static std::string s_faults;
    TempDir dir;
    std::unique_ptr<Device> a, b;
};

TempDir* SyncE2E::s_dir = nullptr;
TestCertificates* SyncE2E::s_certs = nullptr;
ServerProcess* SyncE2E::s_server = nullptr;
std::string SyncE2E::s_faults;

}  // namespace

TEST_F(SyncE2E, shouldCarryEveryKindOfChangeToTheOtherDevice) {
    // Six tasks cover tags, context, notes, project, priority, start, deadline, reminders, a
    // repeat rule and the someday box.
    TwoDevices("ann");
    // Add returns the full id; the commands below take its first ten characters.
    const std::string milk =
        a->Add({"Buy milk", "--tag", "home,errands", "--context", "shop", "--notes", "2 litres"});
    const std::string call =
        a->Add({"Call Bob", "--box", "next", "--project", "Work", "--priority", "3"});
    const std::string trip =
        a->Add({"Plan trip", "--start", "2999-05-01 09:00", "--deadline", "2999-05-02 18:00",
                "--remind", "30m", "--email-remind", "1d"});
    const std::string gym =
        a->Add({"Gym", "--start", "2020-01-01 07:00", "--repeat", "daily", "--remind", "10m"});
    const std::string book = a->Add({"Read", "--box", "someday"});
    const std::string old = a->Add({"Old chore", "--box", "next"});
    a->SyncOk();
    b->SyncOk();

    // Milk has no --box and so lands in the inbox; the two dated tasks show under scheduled.
    EXPECT_EQ(b->Titles("inbox"), Strings{"Buy milk"});
    EXPECT_EQ(b->Titles("next"), (Strings{"Call Bob", "Old chore"}));
    EXPECT_EQ(b->Titles("scheduled"), (Strings{"Gym", "Plan trip"}));
    EXPECT_EQ(b->Titles("someday"), Strings{"Read"});
    const Json::Value milkOnB = b->Show(milk.substr(0, 10));
    EXPECT_EQ(milkOnB["notes"].asString(), "2 litres");
    EXPECT_EQ(milkOnB["context"].asString(), "shop");
    EXPECT_EQ(milkOnB["tags"].size(), 2u);
    EXPECT_FALSE(milkOnB["marked"].asBool());
    EXPECT_EQ(b->Show(call.substr(0, 10))["priority"].asInt(), 3);
    const Json::Value tripOnB = b->Show(trip.substr(0, 10));
    // The times arrive as entered, with the +0800 offset in which B shows them.
    EXPECT_EQ(tripOnB["start_at"].asString(), "2999-05-01 09:00:00 +0800");
    EXPECT_EQ(tripOnB["end_at"].asString(), "2999-05-02 18:00:00 +0800");
    // One reminder comes from --remind 30m and one from --email-remind 1d.
    ASSERT_EQ(tripOnB["reminders"].size(), 2u);
    const Json::Value gymOnB = b->Show(gym.substr(0, 10));
    EXPECT_EQ(gymOnB["repeater"]["mode"].asString(), "daily");
    EXPECT_EQ(gymOnB["reminders"].size(), 1u);
    // The service created the project and context the tasks name.
    EXPECT_EQ(Rows(*b, "SELECT name FROM project;"), (std::vector<SProperty>{{{"name", "Work"}}}));
    EXPECT_EQ(Rows(*b, "SELECT name FROM context;"), (std::vector<SProperty>{{{"name", "shop"}}}));

    // Changes on A: edit, move, complete, trash, delete, archive, today's occurrence.
    a->Ok({"edit", milk.substr(0, 10), "--title", "Buy oat milk", "--tag", "shop"});
    a->Ok({"move", book.substr(0, 10), "next"});
    a->Ok({"done", call.substr(0, 10)});
    a->Ok({"trash", trip.substr(0, 10)});
    a->Ok({"delete", old.substr(0, 10)});
    const auto today = a->Box("today");
    ASSERT_EQ(today.size(), 1u);  // today's Gym, built from the rule
    const std::string occurrence = today.begin()->first;
    EXPECT_EQ(occurrence.substr(0, gym.size()), gym);
    // The command takes the first ten characters plus everything from the first ':' of the
    // occurrence key, so it names that one occurrence.
    a->Ok({"done", occurrence.substr(0, 10) + occurrence.substr(occurrence.find(':'))});
    a->SyncOk();
    b->SyncOk();

    EXPECT_EQ(b->Titles("inbox"), Strings{"Buy oat milk"});
    const Json::Value tags = b->Show(milk.substr(0, 10))["tags"];
    // --tag replaced the whole list: home and errands are gone and only shop is left.
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].asString(), "shop");
    EXPECT_EQ(b->Titles("next"), Strings{"Read"});
    // Completing the occurrence put Gym among the completed tasks, next to Call Bob.
    EXPECT_EQ(b->Titles("completed"), (Strings{"Call Bob", "Gym"}));
    EXPECT_EQ(b->Titles("trash"), Strings{"Plan trip"});
    EXPECT_FALSE(b->Show(old.substr(0, 10))["deleted"].isNull());
    EXPECT_TRUE(b->Box("today").empty());  // the occurrence is stored and done

    // B archives the completed call, takes the trip out of the Trash and
    // re-opens today's Gym.
    b->Ok({"archive", call.substr(0, 10)});
    b->Ok({"untrash", trip.substr(0, 10)});
    b->Ok({"undone", occurrence.substr(0, 10) + occurrence.substr(occurrence.find(':'))});
    b->SyncOk();
    a->SyncOk();
    // Completed is empty on A: Call Bob was archived and the Gym occurrence reopened.
    EXPECT_TRUE(a->Titles("completed").empty());
    EXPECT_EQ(a->Titles("today"), Strings{"Gym"});
    EXPECT_FALSE(a->Box("today").begin()->second["generated"].asBool());  // the stored occurrence
    EXPECT_FALSE(a->Show(call.substr(0, 10))["archived"].isNull());
    // Plan trip is back out of the Trash, so scheduled again holds both dated tasks.
    EXPECT_EQ(a->Titles("scheduled"), (Strings{"Gym", "Plan trip"}));
    EXPECT_NE(a->Ok({"status"}).find("not sent yet: 0 task(s)"), std::string::npos);
}

TEST_F(SyncE2E, shouldSendAgainATaskWhosePushFailed) {
    TwoDevices("cid");
    a->Add({"Survives a 500"});
    // times=1 limits the 500 to one request, so the next sync's push goes through and B then
    // receives the task.
    SetFaults("POST /v1/tasks status 500 times=1\n");
    ProcessResult first = a->Sync();
    EXPECT_EQ(first.exitCode, 1);
    EXPECT_NE(a->Ok({"status"}).find("not sent yet: 1 task(s)"), std::string::npos);
    b->SyncOk();
    EXPECT_TRUE(b->Titles("inbox").empty());

    a->SyncOk();
    EXPECT_NE(a->Ok({"status"}).find("not sent yet: 0 task(s)"), std::string::npos);
    b->SyncOk();
    EXPECT_EQ(b->Titles("inbox"), Strings{"Survives a 500"});
}

TEST_F(SyncE2E, shouldKeepALocalEditThatCouldNotBeSentOverTheServicesCopy) {
    TwoDevices("dee");
    const std::string id = a->Add({"Draft", "--box", "next"});
    a->SyncOk();
    b->SyncOk();
    b->Ok({"edit", id.substr(0, 10), "--title", "Edited on B"});
    b->SyncOk();
    a->Ok({"edit", id.substr(0, 10), "--title", "Edited on A"});
    // A's later edit is the one kept: its push fails, the pull brings B's title, and A's marked
    // edit stays over the service's copy until the next sync sends it.
    SetFaults("POST /v1/tasks status 500 times=1\n");
    EXPECT_EQ(a->Sync().exitCode, 1);  // the push fails, the pull brings B's edit
    EXPECT_EQ(a->Titles("next"), Strings{"Edited on A"});
    a->SyncOk();
    b->SyncOk();
    EXPECT_EQ(b->Titles("next"), Strings{"Edited on A"});
}

TEST_F(SyncE2E, shouldApplyDeletionsOfSideListsAsTheServiceSendsThem) {
    TwoDevices("eve");
    a->Add({"x", "--box", "next", "--project", "Gone", "--context", "desk"});
    a->SyncOk();
    b->SyncOk();
    ASSERT_EQ(Rows(*b, "SELECT name FROM project;").size(), 1u);
    // The deletions are posted straight to the service, as another client would, so B learns of
    // them only by syncing.
    wexo::test::TestClient client(s_server->Port(), s_certs->sCaFile);
    client.SetCredentials("eve", "pw-eve-secret");
    EXPECT_EQ(
        client.Post("/v1/projects", R"({"name":"Gone","deleted":"2030-01-01 00:00:00 +0000"})")
            .status,
        200);
    EXPECT_EQ(
        client.Post("/v1/contexts", R"({"name":"desk","deleted":"2030-01-01 00:00:00 +0000"})")
            .status,
        200);
    // B's next pull brings both deletions, which it applies to projects and contexts differently.
    b->SyncOk();
    EXPECT_TRUE(Rows(*b, "SELECT * FROM project;").empty());
    const auto contexts = Rows(*b, "SELECT * FROM context;");
    ASSERT_EQ(contexts.size(), 1u);  // kept, with its deletion time
    EXPECT_NE(contexts[0].at("deleted"), "0");
}

TEST_F(SyncE2E, shouldAskForThePasswordAgainWhenTheServiceRejectsIt) {
    TwoDevices("fay");
    std::string out;
    // The password is changed on the server side: passwd reads the new one twice from standard
    // input.
    ASSERT_EQ(s_server->Run({"passwd", "fay"}, &out, "new-secret\nnew-secret\n"), 0) << out;
    a->Add({"after the password change"});
    // The old password is refused, and the command exits 1 with a message saying so.
    ProcessResult refused = a->Run({"sync", "--password-stdin"}, "pw-fay-secret\n");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("rejected"), std::string::npos) << refused.err;
    // The pull asks again and goes on with the new password; the task push
    // of that cycle had no prompt, so the task goes out with the next sync.
    ProcessResult again = a->Run({"sync", "--password-stdin"}, "pw-fay-secret\nnew-secret\n");
    EXPECT_NE(again.out.find("nothing new"), std::string::npos) << again.out << again.err;
    EXPECT_NE(a->Ok({"status"}).find("not sent yet: 1 task(s)"), std::string::npos);
    // With the new password alone the pending task goes out.
    a->Ok({"sync", "--password-stdin"}, "new-secret\n");
    EXPECT_NE(a->Ok({"status"}).find("not sent yet: 0 task(s)"), std::string::npos);
}

// Each case names a way to make a device's settings unsavable; the captureless lambdas below
// convert to the function pointer.
struct UnsavableSettings {
    const char* name;
    // Makes the settings of the device at the path unwritable.
    void (*spoil)(const std::string& configDir);
};

TEST_F(SyncE2E, shouldRefuseALoginItCannotSave) {
    std::string why;
    ASSERT_TRUE(s_server->AddUser("ivy", "ivy@example.com", "pw-ivy-secret", &why)) << why;
    const UnsavableSettings cases[] = {
        {"the settings file is a folder",
         [](const std::string& config) {
             std::filesystem::create_directories(config + "/wexo/registry");
         }},
        {"the settings folder is a file",
         [](const std::string& config) { wexo::test::WriteFile(config, "not a folder"); }},
    };
    // Each case gets a new device name, unsaved0 and then unsaved1, so the spoiled path is fresh
    // and the error must name it.
    int n = 0;
    for (const UnsavableSettings& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "unsaved" + std::to_string(n++);
        // The path spoiled is <name>-config in the test folder, the name the error text is
        // expected to contain.
        c.spoil(dir.File(name + "-config"));
        Device device(dir.Path(), name, s_server->Port(), s_certs->sCaFile);
        ProcessResult login = device.Run({"login", "ivy", "--password-stdin"}, "pw-ivy-secret\n");
        EXPECT_EQ(login.exitCode, 1);
        EXPECT_NE(login.err.find("could not be saved"), std::string::npos) << login.err;
        EXPECT_NE(login.err.find(name + "-config"), std::string::npos) << login.err;
        EXPECT_EQ(login.out.find("logged in"), std::string::npos) << login.out;
        EXPECT_NE(device.Run({"status"}).out.find("(not logged in)"), std::string::npos);
    }
}

TEST_F(SyncE2E, shouldLoseNothingWhenTheServiceFailsOrAnswersBadly) {
    TwoDevices("gus");
    const std::string id = b->Add({"from B", "--box", "next"});
    // B's task reaches the service first; A's own task stays local while each fault is tried.
    b->SyncOk();
    a->Add({"from A"});
    // Each fault hits the pull: a 500, an answer cut off and an unreadable body; none may leave
    // part of B's data merged or record a sync.
    for (const char* fault :
         {"GET /v1/sync_many status 500", "GET /v1/sync_many cut", "GET /v1/sync_many garbage"}) {
        SCOPED_TRACE(fault);
        SetFaults(std::string(fault) + "\n");
        ProcessResult r = a->Sync();
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(a->Titles("next").empty());  // nothing half-merged
        EXPECT_NE(a->Ok({"status"}).find("last sync:    never"), std::string::npos);
    }
    SetFaults("");
    // Once the faults are cleared, A's first good sync both pulls B's task and sends its own,
    // which B then receives.
    a->SyncOk();
    EXPECT_EQ(a->Titles("next"), Strings{"from B"});
    b->SyncOk();
    EXPECT_EQ(b->Titles("inbox"), Strings{"from A"});
}

TEST_F(SyncE2E, shouldCompleteTheSyncAfterTheServiceWasDownOrTheClientKilled) {
    std::string why;
    // A server of its own, because this test stops and restarts it without disturbing the suite's
    // shared one.
    ServerProcess server(dir.File("own-server"), *s_certs);
    ASSERT_TRUE(server.Init(&why)) << why;
    ASSERT_TRUE(server.AddUser("hal", "hal@example.com", "pw-hal-secret", &why)) << why;
    ASSERT_TRUE(server.Start(&why)) << why;
    Device d(dir.Path(), "a", server.Port(), s_certs->sCaFile);
    Device c(dir.Path(), "c", server.Port(), s_certs->sCaFile);
    d.Login("hal", "pw-hal-secret");
    c.Login("hal", "pw-hal-secret");

    // Many tasks on the service, straight through its API.
    wexo::test::TestClient client(server.Port(), s_certs->sCaFile);
    client.SetCredentials("hal", "pw-hal-secret");
    constexpr int kTasks = 2000;
    for (int i = 0; i < kTasks; ++i) {
        // Each body builds a task bulk-<i> in next with one of seven tags; task 9 gets tag t2.
        const std::string body = R"({"id":"bulk-)" + std::to_string(i) +
                                 R"(","repeat_no":null,"title":"bulk )" + std::to_string(i) +
                                 R"(","attribute":"next","tags":["t)" + std::to_string(i % 7) +
                                 R"("]})";
        ASSERT_EQ(client.Post("/v1/tasks", body).status, 200) << i;
    }
    // C also holds a local task the killed syncs must not lose.
    c.Add({"local on C", "--box", "someday"});

    // Kill C at a random moment of its first sync, a few times.
    std::mt19937 random(std::random_device{}());
    // Three times, a sync of C runs as a raw child process with C's data and config folders, and
    // is killed after a random 10 to 400 ms if still running.
    for (int round = 0; round < 3; ++round) {
        wexo::test::ChildProcess sync;
        wexo::test::ProcessOptions options;
        options.input = std::string("pw-hal-secret\n");
        options.environment = {"WEXO_DATA_DIR=" + c.DataDir(),
                               "XDG_CONFIG_HOME=" + dir.File("c-config"), "TZ=UTC",
                               "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"};
        ASSERT_TRUE(sync.Start({wexo::test::ProgramDir() + "/wexo-cli", "--api-url",
                                "https://localhost:" + std::to_string(server.Port()), "--ca-file",
                                s_certs->sCaFile, "sync", "--password-stdin"},
                               options, &why))
            << why;
        const int delay = std::uniform_int_distribution<int>(10, 400)(random);
        // WaitFor returns false while the process still runs, and only then is SIGKILL sent; Wait
        // reaps it either way.
        if (!sync.WaitFor(delay)) sync.Signal(SIGKILL);
        sync.Wait();
        ProcessResult status = c.Run({"status"});
        ASSERT_EQ(status.exitCode, 0) << status.err;  // the file opens and loads
    }

    // The service goes away: the sync fails and keeps everything.
    server.Terminate();
    // With the server down, D's new task must stay pending and the error must say there was no
    // answer.
    d.Add({"while the service is down"});
    ProcessResult down = d.Sync();
    EXPECT_EQ(down.exitCode, 1);
    EXPECT_NE(down.err.find("no answer"), std::string::npos) << down.err;
    EXPECT_NE(d.Ok({"status"}).find("not sent yet: 1 task(s)"), std::string::npos);

    ASSERT_TRUE(server.Start(&why)) << why;
    // Both devices are given the port again after the restart, in case it changed.
    d.SetPort(server.Port());
    c.SetPort(server.Port());
    // D sends its task, C pulls the 2000 bulk tasks and D's and sends its own; D then syncs once
    // more to receive C's.
    d.SyncOk();
    c.SyncOk();
    // All 2000 bulk tasks were posted with attribute next.
    EXPECT_EQ(c.Box("next").size(), static_cast<size_t>(kTasks));
    EXPECT_EQ(c.Titles("inbox"), Strings{"while the service is down"});
    EXPECT_EQ(c.Titles("someday"), Strings{"local on C"});
    d.SyncOk();
    EXPECT_EQ(d.Titles("someday"), Strings{"local on C"});
    EXPECT_NE(c.Ok({"status"}).find("not sent yet: 0 task(s)"), std::string::npos);
}
