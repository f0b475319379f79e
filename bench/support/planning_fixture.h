/*
 * Builds one temporary task store per requested task count and fills it with seeded tasks,
 * contexts, projects and contacts for the planning and list benchmarks. Its folder is removed when
 * the fixture is destroyed. FixtureOf keeps the fixtures in a static map keyed by size, so each
 * size is built once per process and later calls return the same store. The constructor sets up a
 * manual clock at kNow, hands it to a ScopedClock and only then creates the store. Fill draws
 * everything from a generator with a fixed seed, so every run builds the same data.
 */
#pragma once

// The store the planning and list benchmarks work on.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "base/clock.h"
#include "lang/language_table.h"
#include "store/task_store.h"

namespace wexo::bench {

inline constexpr UnixTime kNow = 1715940000;  // Friday 2024-05-17 10:00 UTC
inline constexpr int kDay = 86400;

// Context and project names, every other one Chinese.
inline const char* const kNames[] = {"Work",    "\xE5\xAE\xB6",
                              "Errands", "\xE5\x8A\x9E\xE5\x85\xAC\xE5\xAE\xA4",
                              "phone",   "\xE8\xB6\x85\xE5\xB8\x82",
                              "Garden",  "\xE5\xAD\xA6\xE6\xA0\xA1",
                              "Reading", "\xE8\xBF\x90\xE5\x8A\xA8",
                              "Travel",  "\xE6\x9C\x8B\xE5\x8F\x8B"};
// Twelve names; contexts take the even positions and projects the odd ones.
inline constexpr int kNameCount = sizeof kNames / sizeof kNames[0];

// One store per size, filled once: a fifth of the tasks each in Inbox, Today
// and Scheduled (one in fifty repeating), Next and the rest; one in ten
// completed, one in twenty in the Trash; waiting tasks sent to one of 40
// contacts or to two.
class Fixture {
public:
    // Members are initialised in declaration order: the folder, the clock, the ScopedClock, then
    // the store. This means the folder exists and the clock is installed before the store opens.
    explicit Fixture(int tasks)
        : m_dir(MakeDir()), m_clock(kNow), m_scoped(m_clock), m_store(m_dir) {
        m_store.OpenDatabase();
        m_store.CreateSchema();
        m_store.RelaxDurability();
        m_store.LoadStore();
        // i runs 0, 2, …, 10, which gives six contexts and six projects. i + 1 is at most 11, so
        // the modulo never wraps.
        for (int i = 0; i < kNameCount; i += 2) {
            auto context = std::make_unique<ContextRecord>();
            context->sName = kNames[i];
            m_store.AddContext(std::move(context));
            auto project = std::make_unique<ProjectRecord>();
            project->sName = kNames[(i + 1) % kNameCount];
            m_store.AddProject(std::move(project));
        }
        // Forty contacts with emails mate0 to mate39. Only odd ones get a name: contact 1 is "Mate
        // 1", and contact 0 has an empty name.
        for (int c = 0; c < 40; ++c) {
            auto contact = std::make_unique<ContactRecord>();
            contact->sEmail = "mate" + std::to_string(c) + "@example.com";
            contact->sName = c % 2 ? "Mate " + std::to_string(c) : "";
            m_store.AddContact(std::move(contact));
        }
        Fill(tasks);
    }
    ~Fixture() { std::filesystem::remove_all(m_dir); }

    TaskStore& Store() { return m_store; }
    // The data folder holding the fixture's database file.
    const std::string& Dir() const { return m_dir; }

private:
    // mkdtemp replaces the XXXXXX in place inside the string's buffer. A failure aborts, because
    // no fixture could be built without a folder.
    static std::string MakeDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "wexo-planning-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return pattern;
    }

    void Fill(int tasks) {
        // The data depends on the order of the random() calls. Adding or moving a draw shifts
        // every later value.
        std::mt19937 random(42);
        StoreTransaction transaction(m_store);
        for (int i = 0; i < tasks; ++i) {
            TaskRecord t;
            t.sId = "task" + std::to_string(i);
            t.sTitle = "Task number " + std::to_string(i);
            t.nPriority = static_cast<int>(random() % 4);
            t.tCreated = kNow - static_cast<UnixTime>(random() % (400 * kDay));
            // Four in five tasks get a context and three in four get a project, each picked at
            // random from all twelve names.
            t.sContext = random() % 5 ? kNames[random() % kNameCount] : "";
            t.sProject = random() % 4 ? kNames[random() % kNameCount] : "";
            if (random() % 3 == 0)
                t.tEndAt = kNow + static_cast<UnixTime>(random() % (120 * kDay)) - 20 * kDay;
            // Both items live in the loop body, so the pointers stored in vAssignItems are valid
            // only during this iteration's AddTask.
            AssignItem one{"mate" + std::to_string(random() % 40) + "@example.com", "", "", ""};
            AssignItem two{"mate0@example.com", "", "", ""};
            // The bucket is i % 5: 0 Inbox, 1 started within the last 30 days, 2 starting 1 to 91
            // days ahead, 3 Next, and 4 noplan or waiting.
            switch (i % 5) {
                case 0:
                    t.sAttribute = "inbox";
                    break;
                case 1:
                    t.sAttribute = "plan";
                    t.tStartAt = kNow - static_cast<UnixTime>(random() % (30 * kDay));
                    break;
                case 2:
                    t.sAttribute = "plan";
                    t.tStartAt = kNow + kDay + static_cast<UnixTime>(random() % (90 * kDay));
                    // i % 50 == 2 implies i % 5 == 2, so only tasks 2, 52, 102, … in this bucket
                    // repeat. Their start moves 100 days back.
                    if (i % 50 == 2) {
                        t.sMode = "weekly";
                        t.nCycle = 1;
                        t.sDay = ",1,3,5";
                        t.tStartAt -= 100 * kDay;
                    }
                    break;
                case 3:
                    t.sAttribute = "next";
                    break;
                default:
                    t.sAttribute = random() % 2 ? "noplan" : "waiting";
                    if (t.sAttribute == "waiting" && random() % 2) {
                        t.vAssignItems = {&one};
                        if (random() % 5 == 0) t.vAssignItems.push_back(&two);
                    }
                    break;
            }
            // Completed tasks (i % 10 == 7) and trashed tasks (i % 20 == 9) never overlap, because
            // i % 20 == 9 means i % 10 == 9.
            if (i % 10 == 7) t.tCompleted = kNow - static_cast<UnixTime>(random() % (60 * kDay));
            if (i % 20 == 9) t.tTrashed = kNow - static_cast<UnixTime>(random() % (60 * kDay));
            if (m_store.AddTask(t, false) != WX_OK) {
                std::fprintf(stderr, "fixture: %s\n", m_store.LastError().c_str());
                std::exit(1);
            }
        }
        transaction.Commit();
    }

    std::string m_dir;
    ManualClock m_clock;
    ScopedClock m_scoped;
    TaskStore m_store;
};

// The language table is loaded before each new size is built. Later calls with the same size
// return the cached fixture.
inline Fixture& FixtureOf(int tasks) {
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    auto& fixture = fixtures[tasks];
    if (!fixture) {
        LoadLanguageTableFromText(0, BuiltinLanguageText());
        fixture = std::make_unique<Fixture>(tasks);
    }
    return *fixture;
}


}  // namespace wexo::bench
