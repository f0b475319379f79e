// Two devices of one account in different time zones edit the same task
// without syncing, then sync in either order through a real wexo-server; a
// third device joins at the end. No edit may be lost, and every device must
// end with the same task.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <thread>

#include "device.h"
#include "servertest/process.h"
#include "sync/task_merge.h"
#include "wire/json_values.h"
#include "wire/record_readers.h"
#include "wire/wire_time.h"

using wexo::test::ServerProcess;
using wexo::test::TempDir;
using wexo::test::TestCertificates;
using Strings = std::vector<std::string>;

namespace {

// Waits until the wall clock has passed `t`: edit times have seconds, and a
// later edit must carry a later second.
void WaitForSecondAfter(std::time_t t) {
    while (std::time(nullptr) <= t) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

std::vector<std::string> Tags(const Json::Value& task) {
    std::vector<std::string> tags;
    for (const Json::Value& tag : task["tags"]) tags.push_back(tag.asString());
    std::sort(tags.begin(), tags.end());
    return tags;
}

class MergeE2E : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new TempDir;
        s_certs = new TestCertificates;
        std::string why;
        std::filesystem::create_directories(s_dir->File("pki"));
        ASSERT_TRUE(wexo::test::MakeTestCertificates(s_dir->File("pki"), *s_certs, &why)) << why;
        s_faults = s_dir->File("faults");
        wexo::test::WriteFile(s_faults, "");
        s_server = new ServerProcess(s_dir->File("server"), *s_certs);
        s_server->vOptions = {"--faults", s_faults};
        ASSERT_TRUE(s_server->Init(&why)) << why;
        ASSERT_TRUE(s_server->Start(&why)) << why;
    }
    static void TearDownTestSuite() {
        delete s_server;
        delete s_certs;
        delete s_dir;
    }
    void TearDown() override { SetFaults(""); }

    static void SetFaults(const std::string& text) { wexo::test::WriteFile(s_faults, text); }

    // A fresh account; A in India, B in New York, C (joins later) in Shanghai.
    void Devices() {
        const std::string user = "u" + std::to_string(++s_accounts);
        m_password = "pw-" + user + "-secret";
        std::string why;
        ASSERT_TRUE(s_server->AddUser(user, user + "@example.com", m_password, &why)) << why;
        m_user = user;
        a = std::make_unique<Device>(dir.Path(), "a", s_server->Port(), s_certs->sCaFile,
                                     "Asia/Kolkata");
        b = std::make_unique<Device>(dir.Path(), "b", s_server->Port(), s_certs->sCaFile,
                                     "America/New_York");
        c = std::make_unique<Device>(dir.Path(), "c", s_server->Port(), s_certs->sCaFile);
        a->Login(user, m_password);
        b->Login(user, m_password);
    }

    // A task both devices hold, synced.
    std::string SharedTask() {
        const std::string id = a->Add({"Plan trip", "--box", "next", "--priority", "1", "--tag",
                                       "base", "--notes", "first notes", "--deadline",
                                       "2999-05-02 18:00", "--remind", "2999-05-01 09:00"});
        a->SyncOk();
        b->SyncOk();
        return id.substr(0, 10);
    }

    // A task as a device shows it. A deletion or the Trash that arrives from
    // the service takes the time it arrives on each device: only whether
    // they are set is compared.
    static wexo::WireTask Comparable(const Json::Value& shown) {
        wexo::WireTask t = wexo::ReadTaskEntry(shown);
        t.task.tDeleted = t.task.tDeleted != 0;
        t.task.tTrashed = t.task.tTrashed != 0;
        return t;
    }

    // The third device logs in, syncs, and every device shows the same
    // task, sent and settled.
    void ExpectConverged(const std::string& id) {
        c->Login(m_user, m_password);
        c->SyncOk();
        const Json::Value onA = a->Show(id);
        ASSERT_TRUE(onA.isObject());
        const wexo::WireTask reference = Comparable(onA);
        for (const Device* device : {a.get(), b.get(), c.get()}) {
            SCOPED_TRACE(device == a.get() ? "on A" : device == b.get() ? "on B" : "on C");
            const Json::Value shown = device->Show(id);
            EXPECT_FALSE(shown["marked"].asBool()) << wexo::WriteBody(shown);
            EXPECT_TRUE(wexo::SameTaskContent(Comparable(shown).task, reference.task))
                << wexo::WriteBody(shown) << "\nagainst\n"
                << wexo::WriteBody(onA);
            EXPECT_NE(device->Ok({"status"}).find("not sent yet: 0 task(s)"), std::string::npos);
        }
    }

    static TempDir* s_dir;
    static TestCertificates* s_certs;
    static ServerProcess* s_server;
    static std::string s_faults;
    static int s_accounts;
    TempDir dir;
    std::string m_user;
    std::string m_password;
    std::unique_ptr<Device> a, b, c;
};

TempDir* MergeE2E::s_dir = nullptr;
TestCertificates* MergeE2E::s_certs = nullptr;
ServerProcess* MergeE2E::s_server = nullptr;
std::string MergeE2E::s_faults;
int MergeE2E::s_accounts = 0;

// One device edits, then the other does; then they sync.
struct MergeCase {
    const char* name;
    Strings earlier;  // on the device that edits first ("{id}" is the task)
    Strings later;
    std::function<void(const Json::Value& task)> check;
    // The edits touch the same field: the later one must carry a later second.
    bool bSameField = false;
};

// Which device edits first, and which syncs first. A edits first: the
// later edit is synced first in one order and last in the other.
struct Order {
    bool aEditsFirst;
    bool aSyncsFirst;
};

class MergeCases : public MergeE2E,
                   public testing::WithParamInterface<std::tuple<MergeCase, Order>> {};

Strings WithId(Strings args, const std::string& id) {
    for (std::string& arg : args)
        if (arg == "{id}") arg = id;
    return args;
}

TEST_P(MergeCases, shouldKeepEveryEditAndConverge) {
    const auto& [mergeCase, order] = GetParam();
    Devices();
    const std::string id = SharedTask();
    // The same moment, written in each device's zone.
    const Json::Value dueOnA = a->Show(id)["end_at"];
    const Json::Value dueOnB = b->Show(id)["end_at"];
    EXPECT_EQ(dueOnA.asString().substr(20), "+0530");
    EXPECT_EQ(dueOnB.asString().substr(20), "-0400");
    EXPECT_EQ(wexo::ParseWireTime(dueOnA), wexo::ParseWireTime(dueOnB));
    Device& first = order.aEditsFirst ? *a : *b;
    Device& second = order.aEditsFirst ? *b : *a;

    first.Ok(WithId(mergeCase.earlier, id));
    if (mergeCase.bSameField) WaitForSecondAfter(std::time(nullptr));
    second.Ok(WithId(mergeCase.later, id));

    Device& syncsFirst = order.aSyncsFirst ? *a : *b;
    Device& syncsSecond = order.aSyncsFirst ? *b : *a;
    syncsFirst.SyncOk();
    syncsSecond.SyncOk();
    syncsFirst.SyncOk();

    for (const Device* device : {a.get(), b.get()}) {
        SCOPED_TRACE(device == a.get() ? "on A" : "on B");
        mergeCase.check(device->Show(id));
    }
    ExpectConverged(id);
}

const MergeCase kCases[] = {
    {"DifferentFields",
     {"edit", "{id}", "--title", "Title of the first"},
     {"edit", "{id}", "--priority", "3"},
     [](const Json::Value& t) {
         EXPECT_EQ(t["title"].asString(), "Title of the first");
         EXPECT_EQ(t["priority"].asInt(), 3);
         EXPECT_EQ(t["notes"].asString(), "first notes");
     }},
    {"TagsAndReminders",
     {"edit", "{id}", "--tag", "base,first"},
     {"edit", "{id}", "--no-reminders", "--remind", "2999-05-01 09:00", "--remind",
      "2999-05-02 08:00"},
     [](const Json::Value& t) {
         EXPECT_EQ(Tags(t), (Strings{"base", "first"}));
         EXPECT_EQ(t["reminders"].size(), 2u) << wexo::WriteBody(t);
     }},
    {"SameFieldTakesTheLaterEdit",
     {"edit", "{id}", "--title", "Earlier title", "--notes", "earlier notes"},
     {"edit", "{id}", "--title", "Later title"},
     [](const Json::Value& t) {
         EXPECT_EQ(t["title"].asString(), "Later title");
         EXPECT_EQ(t["notes"].asString(), "earlier notes");
     },
     true},
    {"DeletionHolds",
     {"delete", "{id}"},
     {"edit", "{id}", "--title", "Renamed after the deletion"},
     [](const Json::Value& t) {
         EXPECT_FALSE(t["deleted"].isNull());
         EXPECT_EQ(t["title"].asString(), "Renamed after the deletion");
     }},
    {"EditOfADeletedTaskKeepsTheDeletion",
     {"edit", "{id}", "--notes", "edited before the deletion"},
     {"delete", "{id}"},
     [](const Json::Value& t) {
         EXPECT_FALSE(t["deleted"].isNull());
         EXPECT_EQ(t["notes"].asString(), "edited before the deletion");
     }},
    {"CompletionAndAnotherField",
     {"done", "{id}"},
     {"edit", "{id}", "--notes", "more notes"},
     [](const Json::Value& t) {
         EXPECT_FALSE(t["completed"].isNull());
         EXPECT_EQ(t["notes"].asString(), "more notes");
     }},
    {"TrashAndAnotherField",
     {"trash", "{id}"},
     {"edit", "{id}", "--priority", "2", "--tag", "base,second"},
     [](const Json::Value& t) {
         EXPECT_FALSE(t["trashed"].isNull());
         EXPECT_EQ(t["priority"].asInt(), 2);
         EXPECT_EQ(Tags(t), (Strings{"base", "second"}));
     }},
    {"TagsAddedAndRemovedOnBothSides",
     {"edit", "{id}", "--tag", "first", "--no-reminders"},
     {"edit", "{id}", "--tag", "base,second", "--remind", "2999-05-01 10:00"},
     [](const Json::Value& t) {
         // "base" went on one side and stayed on the other: it goes; the
         // reminder removed on one side goes, the one added on the other
         // stays.
         EXPECT_EQ(Tags(t), (Strings{"first", "second"}));
         EXPECT_EQ(t["reminders"].size(), 1u);
     }},
};

const Order kOrders[] = {{true, true}, {true, false}};

INSTANTIATE_TEST_SUITE_P(Cases, MergeCases,
                         testing::Combine(testing::ValuesIn(kCases), testing::ValuesIn(kOrders)),
                         [](const testing::TestParamInfo<std::tuple<MergeCase, Order>>& param) {
                             const Order order = std::get<1>(param.param);
                             return std::string(std::get<0>(param.param).name) +
                                    (order.aEditsFirst ? "_AEditsFirst" : "_BEditsFirst") +
                                    (order.aSyncsFirst ? "_ASyncsFirst" : "_BSyncsFirst");
                         });

class MergeFaults : public MergeE2E, public testing::WithParamInterface<bool> {};

// The second device's push fails (its answer is cut); its pull brings the
// first device's change, which is merged in and sent with the next cycle.
TEST_P(MergeFaults, shouldKeepBothSidesWhenAPushFailsOnce) {
    const bool aSyncsFirst = GetParam();
    Devices();
    const std::string id = SharedTask();
    a->Ok({"edit", id, "--title", "From A"});
    b->Ok({"edit", id, "--priority", "3", "--notes", "From B"});
    Device& first = aSyncsFirst ? *a : *b;
    Device& second = aSyncsFirst ? *b : *a;
    first.SyncOk();
    SetFaults("POST /v1/tasks cut times=1\n");
    EXPECT_EQ(second.Sync().exitCode, 1);
    const Json::Value merged = second.Show(id);
    EXPECT_TRUE(merged["marked"].asBool());
    EXPECT_EQ(merged["title"].asString(), "From A");
    EXPECT_EQ(merged["notes"].asString(), "From B");
    SetFaults("");
    second.SyncOk();
    first.SyncOk();
    for (const Device* device : {a.get(), b.get()}) {
        const Json::Value t = device->Show(id);
        EXPECT_EQ(t["title"].asString(), "From A");
        EXPECT_EQ(t["priority"].asInt(), 3);
        EXPECT_EQ(t["notes"].asString(), "From B");
    }
    ExpectConverged(id);
}

// The same with a server error, after which the pull of that cycle fails
// too: the next cycle's push, on the stale base, is refused with the
// service's copy, merged with it and sent again.
TEST_P(MergeFaults, shouldKeepBothSidesWhenThePushMeetsAServerError) {
    const bool aSyncsFirst = GetParam();
    Devices();
    const std::string id = SharedTask();
    a->Ok({"edit", id, "--title", "From A", "--tag", "base,a"});
    b->Ok({"edit", id, "--notes", "From B", "--tag", "b"});
    Device& first = aSyncsFirst ? *a : *b;
    Device& second = aSyncsFirst ? *b : *a;
    first.SyncOk();
    SetFaults("POST /v1/tasks status 500 times=1\n");
    EXPECT_EQ(second.Sync().exitCode, 1);
    EXPECT_TRUE(second.Show(id)["marked"].asBool());
    SetFaults("");
    second.SyncOk();
    first.SyncOk();
    for (const Device* device : {a.get(), b.get()}) {
        const Json::Value t = device->Show(id);
        EXPECT_EQ(t["title"].asString(), "From A");
        EXPECT_EQ(t["notes"].asString(), "From B");
        EXPECT_EQ(Tags(t), (Strings{"a", "b"}));
    }
    ExpectConverged(id);
}

// A cycle that breaks off half way leaves every local change marked; the
// next one completes it.
TEST_P(MergeFaults, shouldCompleteAfterAnAnswerCutInTheMiddleOfACycle) {
    const bool cutThePull = GetParam();
    Devices();
    const std::string id = SharedTask();
    const std::string other = a->Add({"Second task", "--box", "someday"}).substr(0, 10);
    b->Ok({"edit", id, "--priority", "3"});
    b->SyncOk();
    a->Ok({"edit", id, "--title", "From A"});
    SetFaults(cutThePull ? "GET /v1/sync_many cut\n" : "POST /v1/tasks cut times=1\n");
    EXPECT_EQ(a->Sync().exitCode, 1);
    EXPECT_TRUE(a->Show(id)["marked"].asBool() || a->Show(other)["marked"].asBool());
    EXPECT_EQ(a->Show(id)["title"].asString(), "From A");
    SetFaults("");
    a->SyncOk();
    b->SyncOk();
    for (const Device* device : {a.get(), b.get()}) {
        const Json::Value t = device->Show(id);
        EXPECT_EQ(t["title"].asString(), "From A");
        EXPECT_EQ(t["priority"].asInt(), 3);
        EXPECT_EQ(device->Show(other)["title"].asString(), "Second task");
    }
    ExpectConverged(id);
}

INSTANTIATE_TEST_SUITE_P(Orders, MergeFaults, testing::Bool());

}  // namespace
