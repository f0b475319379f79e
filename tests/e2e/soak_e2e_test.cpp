// One device syncs every second while the other edits the same tasks and
// syncs now and then, both through wexo-cli in a loop, against a real
// wexo-server. Every edit a command acknowledged must be there at the end.
//
// Edits add tags (which merge as sets), so that every one of them has to
// survive, whoever syncs when. It runs for WEXO_SOAK_SECONDS seconds (10
// by default, so that it fits into every test run); for the full minute:
//
//   WEXO_SOAK_SECONDS=60 build/bin/soak_e2e_test
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "device.h"
#include "servertest/process.h"

using wexo::test::ServerProcess;
using wexo::test::TempDir;
using wexo::test::TestCertificates;
using Clock = std::chrono::steady_clock;

namespace {

int SoakSeconds() {
    const char* text = std::getenv("WEXO_SOAK_SECONDS");
    const int seconds = text ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 10;
}

std::set<std::string> TagsOf(const Json::Value& task) {
    std::set<std::string> tags;
    for (const Json::Value& tag : task["tags"]) tags.insert(tag.asString());
    return tags;
}

// What one device did: the tags its acknowledged edits added, by task.
struct Edits {
    std::map<std::string, std::set<std::string>> added;
    int nEdits = 0;
    int nRefusedEdits = 0;
    int nSyncs = 0;
    int nFailedSyncs = 0;
};

// Adds tag `tag` to `task` on `device`; true when the command acknowledged it.
bool AddTag(const Device& device, const std::string& task, const std::string& tag) {
    const Json::Value shown = device.Show(task);
    if (!shown.isObject()) return false;
    std::string tags = tag;
    for (const std::string& existing : TagsOf(shown)) tags += "," + existing;
    return device.Run({"edit", task, "--tag", tags}).exitCode == 0;
}

}  // namespace

TEST(SoakE2E, shouldKeepEveryAcknowledgedEditWhileBothDevicesSync) {
    TempDir dir;
    TestCertificates certs;
    std::string why;
    std::filesystem::create_directories(dir.File("pki"));
    ASSERT_TRUE(wexo::test::MakeTestCertificates(dir.File("pki"), certs, &why)) << why;
    ServerProcess server(dir.File("server"), certs);
    ASSERT_TRUE(server.Init(&why)) << why;
    ASSERT_TRUE(server.AddUser("soak", "soak@example.com", "pw-soak-secret", &why)) << why;
    ASSERT_TRUE(server.Start(&why)) << why;
    const Device syncer(dir.Path(), "syncer", server.Port(), certs.sCaFile, "Asia/Kolkata");
    const Device editor(dir.Path(), "editor", server.Port(), certs.sCaFile, "America/New_York");
    syncer.Login("soak", "pw-soak-secret");
    editor.Login("soak", "pw-soak-secret");

    // Each device adds at most kTagsPerDevice tags to a task, so that a task
    // stays within the service's 100 tags however fast the machine edits;
    // when every task is full, the device only syncs.
    constexpr int kTasks = 48;
    constexpr std::size_t kTagsPerDevice = 45;
    std::vector<std::string> tasks;
    for (int i = 0; i < kTasks; ++i)
        tasks.push_back(
            syncer.Add({"Shared " + std::to_string(i), "--box", "next", "--tag", "base"})
                .substr(0, 10));
    syncer.SyncOk();
    editor.SyncOk();

    const auto deadline = Clock::now() + std::chrono::seconds(SoakSeconds());
    // The syncer syncs every second and edits in between; the editor edits
    // all the time and syncs after every third edit.
    auto run = [&](const Device& device, const char* prefix, bool everySecond, Edits& edits) {
        auto lastSync = Clock::now();
        for (int n = 0; Clock::now() < deadline; ++n) {
            const bool sync =
                everySecond ? Clock::now() - lastSync >= std::chrono::seconds(1) : n % 4 == 3;
            if (sync) {
                lastSync = Clock::now();
                ++edits.nSyncs;
                if (device.Sync().exitCode != 0) ++edits.nFailedSyncs;
                continue;
            }
            const std::string* next = nullptr;
            for (std::size_t k = 0; k < tasks.size() && !next; ++k) {
                const std::string& candidate =
                    tasks[(static_cast<std::size_t>(n) + k) % tasks.size()];
                if (edits.added[candidate].size() < kTagsPerDevice) next = &candidate;
            }
            if (!next) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            const std::string& task = *next;
            const std::string tag = prefix + std::to_string(n);
            ++edits.nEdits;
            if (AddTag(device, task, tag))
                edits.added[task].insert(tag);
            else
                ++edits.nRefusedEdits;
        }
    };
    Edits bySyncer, byEditor;
    std::thread syncing([&] { run(syncer, "s", true, bySyncer); });
    std::thread editing([&] { run(editor, "e", false, byEditor); });
    syncing.join();
    editing.join();

    // Settle: each device sends what it has and takes what the other sent.
    for (int round = 0; round < 2; ++round) {
        syncer.SyncOk();
        editor.SyncOk();
    }

    int acknowledged = 0;
    int present = 0;
    for (const std::string& task : tasks) {
        std::set<std::string> expected = {"base"};
        for (const Edits* edits : {&bySyncer, &byEditor}) {
            if (auto it = edits->added.find(task); it != edits->added.end()) {
                expected.insert(it->second.begin(), it->second.end());
                acknowledged += static_cast<int>(it->second.size());
            }
        }
        const std::set<std::string> onSyncer = TagsOf(syncer.Show(task));
        EXPECT_EQ(onSyncer, expected) << task;
        EXPECT_EQ(TagsOf(editor.Show(task)), expected) << task;
        for (const std::string& tag : expected)
            if (tag != "base" && onSyncer.count(tag)) ++present;
    }
    EXPECT_EQ(present, acknowledged);
    EXPECT_GT(acknowledged, 0);
    EXPECT_EQ(bySyncer.nRefusedEdits + byEditor.nRefusedEdits, 0);
    EXPECT_NE(syncer.Ok({"status"}).find("not sent yet: 0 task(s)"), std::string::npos);
    EXPECT_NE(editor.Ok({"status"}).find("not sent yet: 0 task(s)"), std::string::npos);
    std::printf(
        "%d s: %d edits acknowledged, %d present; syncs %d (%d failed) and %d (%d failed)\n",
        SoakSeconds(), acknowledged, present, bySyncer.nSyncs, bySyncer.nFailedSyncs,
        byEditor.nSyncs, byEditor.nFailedSyncs);
}
