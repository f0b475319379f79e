// Undo on one device reaches the other through a real wexo-server, for every
// kind of change that can be undone.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "device.h"
#include "servertest/server_process.h"

using wexo::test::ServerProcess;
using wexo::test::TempDir;
using wexo::test::TestCertificates;
using Strings = std::vector<std::string>;

namespace {

// Fixture with one server and user uma for the suite; each test gets its own temp dir for the
// device data.
class UndoE2E : public testing::Test {
protected:
    // The certificates are made before the server, which is built from them; user uma exists
    // before the server starts.
    static void SetUpTestSuite() {
        s_dir = new TempDir;
        std::string why;
        s_certs = new TestCertificates;
        std::filesystem::create_directories(s_dir->File("pki"));
        ASSERT_TRUE(wexo::test::MakeTestCertificates(s_dir->File("pki"), *s_certs, &why)) << why;
        s_server = new ServerProcess(s_dir->File("server"), *s_certs);
        ASSERT_TRUE(s_server->Init(&why)) << why;
        ASSERT_TRUE(s_server->AddUser("uma", "uma@example.com", "pw-uma-secret", &why)) << why;
        ASSERT_TRUE(s_server->Start(&why)) << why;
    }
    // Deletes in reverse order of creation.
    static void TearDownTestSuite() {
        delete s_server;
        delete s_certs;
        delete s_dir;
    }

    static TempDir* s_dir;
    static TestCertificates* s_certs;
    static ServerProcess* s_server;
    TempDir dir;
};

TempDir* UndoE2E::s_dir = nullptr;
TestCertificates* UndoE2E::s_certs = nullptr;
ServerProcess* UndoE2E::s_server = nullptr;

// The boxes of every task of a device, by title: "Call Bob=completed".
std::map<std::string, std::string> Where(const Device& device) {
    std::map<std::string, std::string> where;
    for (const char* box :
         {"inbox", "today", "next", "scheduled", "someday", "waiting", "completed", "trash"})
        for (const auto& [key, task] : device.Box(box)) where[task["title"].asString()] = box;
    return where;
}

}  // namespace

// Two devices log in as the same user. A adds five tasks, and after A and then B sync, B shows all
// five.
TEST_F(UndoE2E, shouldCarryEveryUndoneChangeToTheOtherDevice) {
    Device a(dir.Path(), "a", s_server->Port(), s_certs->sCaFile);
    Device b(dir.Path(), "b", s_server->Port(), s_certs->sCaFile);
    a.Login("uma", "pw-uma-secret");
    b.Login("uma", "pw-uma-secret");
    const std::string rent = a.Add({"Pay rent", "--box", "next", "--tag", "bills"});
    const std::string call = a.Add({"Call Bob", "--box", "next"});
    // The start date lies far in the future and carries a reminder; both are checked on B after
    // the move and its undo.
    const std::string trip = a.Add({"Plan trip", "--start", "2999-05-01 09:00", "--remind", "30m"});
    const std::string junk = a.Add({"Old flyer", "--box", "someday"});
    const std::string box = a.Add({"Empty box", "--box", "someday"});
    a.SyncOk();
    b.SyncOk();
    const auto start = Where(b);
    // Five entries means five distinct titles, so any box change shows up in Where.
    ASSERT_EQ(start.size(), 5u);

    // Each change is a command line for A; task ids are shortened to their first 10 characters.
    struct Step {
        const char* name;
        Strings change;  // on A; the undo follows
    };
    const std::vector<Step> steps = {
        {"complete", {"done", rent.substr(0, 10)}},
        {"trash", {"trash", junk.substr(0, 10)}},
        {"delete", {"delete", call.substr(0, 10)}},
        {"move", {"move", trip.substr(0, 10), "someday"}},
        {"edit", {"edit", rent.substr(0, 10), "--title", "Pay the rent", "--tag", "home"}},
    };
    // For each step: apply on A, sync A then B so B pulls what A pushed, and check that B differs
    // from the start. Then undo on A, sync both again, and check that B is back at the start.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        a.Ok(step.change);
        a.SyncOk();
        b.SyncOk();
        EXPECT_NE(Where(b), start);
        EXPECT_NE(a.Ok({"undo"}).find("Undone: "), std::string::npos);
        a.SyncOk();
        b.SyncOk();
        EXPECT_EQ(Where(b), start);
    }
    // Where compares boxes only, so the start time, reminder, title and tag are checked directly
    // after all the undos.
    const Json::Value tripOnB = b.Show(trip.substr(0, 10));
    EXPECT_EQ(tripOnB["start_at"].asString(), "2999-05-01 09:00:00 +0800");
    ASSERT_EQ(tripOnB["reminders"].size(), 1u);
    const Json::Value rentOnB = b.Show(rent.substr(0, 10));
    EXPECT_EQ(rentOnB["title"].asString(), "Pay rent");
    ASSERT_EQ(rentOnB["tags"].size(), 1u);
    EXPECT_EQ(rentOnB["tags"][0].asString(), "bills");

    // Changes whose undo starts from Completed or the Trash: re-open, take
    // out of the Trash, archive and empty the Trash.
    a.Ok({"done", call.substr(0, 10)});
    a.Ok({"trash", junk.substr(0, 10)});
    a.Ok({"trash", box.substr(0, 10)});
    a.SyncOk();
    b.SyncOk();
    const auto later = Where(b);
    EXPECT_EQ(later.at("Call Bob"), "completed");
    // These changes start from that baseline: re-open and archive act on the completed Call Bob,
    // and untrash and empty act on the Trash.
    const std::vector<Step> fromDone = {
        {"reopen", {"undone", call.substr(0, 10)}},
        {"untrash", {"untrash", junk.substr(0, 10)}},
        {"archive", {"archive", call.substr(0, 10)}},
        {"empty the Trash", {"empty", "--yes"}},
    };
    for (const Step& step : fromDone) {
        SCOPED_TRACE(step.name);
        a.Ok(step.change);
        a.SyncOk();
        b.SyncOk();
        EXPECT_NE(Where(b), later);
        a.Ok({"undo"});
        a.SyncOk();
        b.SyncOk();
        EXPECT_EQ(Where(b), later);
    }
    // After every undo has been synced, A has nothing left to send.
    EXPECT_NE(a.Ok({"status"}).find("not sent yet: 0 task(s)"), std::string::npos);
}
